/*
 * Reads and writes account rows, each function running its own SQL on the connection it is handed.
 * The three lookups differ only in their WHERE column: each prepares a statement, and find_one
 * binds the value, steps once and turns the row into a user_record. create_user goes through two
 * of those lookups before it inserts, while the remaining calls are single statements that report
 * nothing when no row matches.
 */
#include "store/users.h"

#include "auth/keys.h"

namespace zev::server::store {
namespace {

// Reads the columns in the order every lookup below selects them.
user_record read_user(const statement &stmt) {
    // The indexes follow the SELECT lists of the three lookups, so a column added or moved in one
    // has to change in all of them and here.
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

// Takes the statement by value, so it lives until the row has been copied out. Only the first row
// is read.
std::optional<user_record> find_one(statement stmt, std::string_view value) {
    stmt.bind(1, value);
    if (!stmt.step())
        return std::nullopt;
    return read_user(stmt);
}

} // namespace

// Rows marked deleted are returned too, here and in the other two lookups; callers have to look at
// `deleted` themselves.
std::optional<user_record> find_user_by_id(connection &db, std::string_view id) {
    return find_one(
        db.prepare("SELECT id, username, email, password_hash, email_verified, is_bot, is_admin, deleted, "
                   "token_version, created_at FROM users WHERE id = ?1"),
        id);
}

// The query folds no case itself, so a case-blind match depends on the column or on the caller.
std::optional<user_record> find_user_by_email(connection &db, std::string_view email) {
    return find_one(
        db.prepare("SELECT id, username, email, password_hash, email_verified, is_bot, is_admin, deleted, "
                   "token_version, created_at FROM users WHERE email = ?1"),
        email);
}

std::optional<user_record> find_user_by_username(connection &db, std::string_view username) {
    return find_one(
        db.prepare("SELECT id, username, email, password_hash, email_verified, is_bot, is_admin, deleted, "
                   "token_version, created_at FROM users WHERE username = ?1"),
        username);
}

// The name is checked first, so a user whose name and e-mail are both in use gets username_taken.
// A missing e-mail skips the second check. Checks and insert are separate statements and hold
// together only within one write.
std::pair<std::optional<user_record>, create_user_error> create_user(connection &db, const new_user &user,
                                                                     std::int64_t now_ms) {
    if (find_user_by_username(db, user.username))
        return {std::nullopt, create_user_error::username_taken};
    if (user.email && find_user_by_email(db, *user.email))
        return {std::nullopt, create_user_error::email_taken};

    // is_bot, deleted and token_version are not inserted: the returned record shows the struct's
    // defaults (false, false, 1), which must agree with the table's.
    user_record record;
    record.id = auth::random_uuid_v4();
    record.username = user.username;
    record.email = user.email;
    record.password_hash = user.password_hash;
    record.email_verified = user.email_verified;
    record.is_admin = user.is_admin;
    record.created_at = now_ms;
    db.prepare("INSERT INTO users (id, username, email, password_hash, email_verified, is_admin, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, record.id)
        .bind(2, record.username)
        .bind(3, record.email)
        .bind(4, record.password_hash)
        .bind(5, record.email_verified)
        .bind(6, record.is_admin)
        .bind(7, now_ms)
        .run();
    return {std::move(record), create_user_error::none};
}

void delete_user(connection &db, std::string_view id) {
    db.prepare("DELETE FROM users WHERE id = ?1").bind(1, id).run();
}

// The addition happens in SQL, so no stale value read earlier can be written back: 1 becomes 2,
// then 3.
void raise_token_version(connection &db, std::string_view id) {
    db.prepare("UPDATE users SET token_version = token_version + 1 WHERE id = ?1").bind(1, id).run();
}

void set_username(connection &db, std::string_view id, std::string_view username) {
    db.prepare("UPDATE users SET username = ?1 WHERE id = ?2").bind(1, username).bind(2, id).run();
}

void set_email_verified(connection &db, std::string_view id) {
    db.prepare("UPDATE users SET email_verified = 1 WHERE id = ?1").bind(1, id).run();
}

// One UPDATE sets both columns, so neither can change without the other.
void set_password_and_verify_email(connection &db, std::string_view id, std::string_view password_hash) {
    db.prepare("UPDATE users SET password_hash = ?1, email_verified = 1 WHERE id = ?2")
        .bind(1, password_hash)
        .bind(2, id)
        .run();
}

// Adds a row on each call and stores the JSON text as given, without parsing it.
void store_legal_acceptance(connection &db, std::string_view user_id, std::string_view json,
                            std::int64_t now_ms) {
    db.prepare("INSERT INTO legal_acceptances (user_id, accepted, accepted_at) VALUES (?1, ?2, ?3)")
        .bind(1, user_id)
        .bind(2, json)
        .bind(3, now_ms)
        .run();
}

void delete_all_people(connection &db) {
    db.prepare("DELETE FROM users WHERE is_bot = 0").run();
}

} // namespace zev::server::store
