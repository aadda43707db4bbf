#include "store/users.h"

#include "auth/keys.h"

namespace zev::server::store {
namespace {

constexpr std::string_view user_columns =
    "id, username, email, password_hash, email_verified, is_bot, is_admin, deleted, token_version, created_at";

user_record read_user(const statement &stmt)
{
    user_record user;
    user.id = stmt.column_text(0);
    user.username = stmt.column_text(1);
    user.email = stmt.column_optional_text(2);
    user.password_hash = stmt.column_optional_text(3);
    user.email_verified = stmt.column_int64(4) != 0;
    user.is_bot = stmt.column_int64(5) != 0;
    user.is_admin = stmt.column_int64(6) != 0;
    user.deleted = stmt.column_int64(7) != 0;
    user.token_version = stmt.column_int64(8);
    user.created_at = stmt.column_int64(9);
    return user;
}

std::optional<user_record> find_one(database &db, std::string_view where, std::string_view value)
{
    std::string sql = "SELECT ";
    sql += user_columns;
    sql += " FROM users WHERE ";
    sql += where; // one of this file's fixed conditions, never input
    sql += " = ?1";
    auto stmt = db.prepare(sql);
    stmt.bind(1, value);
    if (!stmt.step())
        return std::nullopt;
    return read_user(stmt);
}

} // namespace

std::optional<user_record> user_store::find_by_id(std::string_view id) { return find_one(db_, "id", id); }

std::optional<user_record> user_store::find_by_email(std::string_view email) { return find_one(db_, "email", email); }

std::optional<user_record> user_store::find_by_username(std::string_view username)
{
    return find_one(db_, "username", username);
}

std::pair<std::optional<user_record>, create_user_error> user_store::create(const new_user &user, std::int64_t now_ms)
{
    transaction tx(db_);
    if (find_by_username(user.username))
        return {std::nullopt, create_user_error::username_taken};
    if (user.email && find_by_email(*user.email))
        return {std::nullopt, create_user_error::email_taken};

    user_record record;
    record.id = auth::random_uuid_v4();
    record.username = user.username;
    record.email = user.email;
    record.password_hash = user.password_hash;
    record.email_verified = user.email_verified;
    record.is_admin = user.is_admin;
    record.created_at = now_ms;
    db_.prepare("INSERT INTO users (id, username, email, password_hash, email_verified, is_admin, created_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, record.id)
        .bind(2, record.username)
        .bind(3, record.email)
        .bind(4, record.password_hash)
        .bind(5, record.email_verified)
        .bind(6, record.is_admin)
        .bind(7, now_ms)
        .run();
    tx.commit();
    return {std::move(record), create_user_error::none};
}

void user_store::raise_token_version(std::string_view id)
{
    db_.prepare("UPDATE users SET token_version = token_version + 1 WHERE id = ?1").bind(1, id).run();
}

void user_store::delete_all_people() { db_.prepare("DELETE FROM users WHERE is_bot = 0").run(); }

} // namespace zev::server::store
