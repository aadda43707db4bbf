/*
 * Answers the administration queries: service totals, pages of users with their usage, lists of
 * people and admins, and the platforms clients report. The functions hold no state and work on the
 * connection they are given. Most of the file reads; set_admin_flag, add_premium_credits and
 * set_client_platform write. Message counts separate talk with the AI bots from other direct
 * messages by a fixed list of ids, repeated in count_service and users_page, so the lists must
 * change together.
 */
#include "store/admin.h"

#include <algorithm>

namespace zev::server::store {
namespace {

constexpr std::int64_t week_ms = 7LL * 24 * 3600 * 1000;

// Reads the first column of the first row, or 0 when there is no row, as for a user without a
// balance.
std::int64_t single_number(statement &stmt) {
    return stmt.step() ? stmt.column_int64(0) : 0;
}
// Lets a temporary statement be passed directly. Inside, stmt has a name and so is an lvalue,
// which picks the overload above and not this one again.
std::int64_t single_number(statement &&stmt) {
    return single_number(stmt);
}

// Fills the usage of the kinds in rows of (kind, count, bytes).
void read_usage(statement &stmt, upload_usage &out) {
    // A kind without rows keeps the value it had in out, and a kind not named here is skipped.
    while (stmt.step()) {
        const auto kind = stmt.column_text(0);
        blob_usage usage{stmt.column_int64(1), stmt.column_int64(2)};
        if (kind == "dm")
            out.dm = usage;
        else if (kind == "workspace")
            out.workspace = usage;
        else if (kind == "vault")
            out.vault = usage;
    }
}

} // namespace

// The AI bots are the service accounts after the news channel (…0002 to …0004).
service_counts count_service(connection &db, std::int64_t now_ms) {
    service_counts out;
    out.human_users =
        single_number(db.prepare("SELECT COUNT(*) FROM users WHERE is_bot = 0 AND deleted = 0"));
    out.bot_users = single_number(db.prepare("SELECT COUNT(*) FROM users WHERE is_bot = 1"));
    // The window slides with now_ms and includes its edge: an account created exactly seven days
    // ago still counts.
    out.registrations_last_7d =
        single_number(db.prepare("SELECT COUNT(*) FROM users WHERE is_bot = 0 AND created_at >= ?1")
                          .bind(1, now_ms - week_ms));
    // Pending means not consumed and still ahead of its expiry; an invite expiring right at now_ms
    // is left out.
    out.invites_pending = single_number(
        db.prepare("SELECT COUNT(*) FROM registration_invites WHERE consumed_by IS NULL AND expires_at > ?1")
            .bind(1, now_ms));
    // Counts both directions, questions to a bot and its answers. One OR condition over the rows
    // means a message is counted once even if both ends are bots.
    out.ai_messages = single_number(db.prepare(
        "SELECT COUNT(*) FROM dm_messages WHERE from_id IN ('00000000-0000-4000-8000-000000000002', "
        "'00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000004') OR to_id IN "
        "('00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000003', "
        "'00000000-0000-4000-8000-000000000004')"));
    // Needs ai_messages from the step above: with 100 messages in all and 30 of them with bots, 70
    // remain.
    out.dm_messages = single_number(db.prepare("SELECT COUNT(*) FROM dm_messages")) - out.ai_messages;
    // Only confirmed blobs are counted. Grouping gives one row per kind, so a kind without blobs
    // has no row at all.
    auto uploads =
        db.prepare("SELECT kind, COUNT(*), COALESCE(SUM(byte_size), 0) FROM blobs WHERE confirmed = 1 "
                   "GROUP BY kind");
    read_usage(uploads, out.uploads);
    return out;
}

std::vector<user_usage_row> users_page(connection &db, int limit, int offset) {
    std::vector<user_usage_row> rows;
    // The two subqueries split a user's sent messages by recipient, AI bot or not. Unlike
    // count_service they count only what the user sent, so bot answers are not in the user's
    // figures. Ordering by id after created_at keeps accounts made in the same millisecond in a
    // fixed order, so that pages neither repeat nor skip them.
    auto stmt =
        db.prepare("SELECT u.id, u.username, u.email, u.is_bot, "
                   "(SELECT COUNT(*) FROM dm_messages m WHERE m.from_id = u.id AND m.to_id NOT IN "
                   "('00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000003', "
                   "'00000000-0000-4000-8000-000000000004')), "
                   "(SELECT COUNT(*) FROM dm_messages m WHERE m.from_id = u.id AND m.to_id IN "
                   "('00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000003', "
                   "'00000000-0000-4000-8000-000000000004')) "
                   "FROM users u WHERE u.deleted = 0 ORDER BY u.created_at DESC, u.id LIMIT ?1 OFFSET ?2");
    stmt.bind(1, limit).bind(2, offset);
    while (stmt.step()) {
        user_usage_row row;
        row.id = stmt.column_text(0);
        row.username = stmt.column_text(1);
        row.email = stmt.column_optional_text(2);
        row.is_bot = stmt.column_int64(3) != 0;
        row.dm_sent = stmt.column_int64(4);
        row.ai_sent = stmt.column_int64(5);
        rows.push_back(std::move(row));
    }
    // Uploads are read once the page is complete, with one query per row, so the cost grows with
    // limit: a page of 50 users runs 50 more queries.
    for (auto &row : rows) {
        auto uploads = db.prepare("SELECT kind, COUNT(*), COALESCE(SUM(byte_size), 0) FROM blobs "
                                  "WHERE confirmed = 1 AND owner_id = ?1 GROUP BY kind");
        uploads.bind(1, row.id);
        read_usage(uploads, row.uploads);
    }
    return rows;
}

// Applies the same filter as users_page, bots included, so it gives the total for paging;
// human_users in count_service leaves bots out.
std::int64_t count_accounts(connection &db) {
    return single_number(db.prepare("SELECT COUNT(*) FROM users WHERE deleted = 0"));
}

std::vector<admin_row> admins(connection &db, const std::vector<std::string> &listed) {
    std::vector<admin_row> rows;
    auto stmt = db.prepare("SELECT id, username, email, is_admin FROM users WHERE is_bot = 0 AND deleted = 0 "
                           "ORDER BY username");
    while (stmt.step()) {
        auto username = stmt.column_text(1);
        const bool flagged = stmt.column_int64(3) != 0;
        // An account is an admin by its stored flag or by its name in the listed set. Names are
        // compared exactly, including case, and a listed name without a live human account adds no
        // row.
        if (flagged || std::find(listed.begin(), listed.end(), username) != listed.end())
            rows.push_back({stmt.column_text(0), std::move(username), stmt.column_optional_text(2)});
    }
    return rows;
}

// Oldest accounts come first, with the id settling ties, so the order is the same from call to
// call.
std::vector<std::string> people_ids(connection &db) {
    std::vector<std::string> ids;
    auto stmt = db.prepare("SELECT id FROM users WHERE is_bot = 0 AND deleted = 0 ORDER BY created_at, id");
    while (stmt.step())
        ids.push_back(stmt.column_text(0));
    return ids;
}

std::vector<std::string> people_on_platform(connection &db, std::string_view platform) {
    std::vector<std::string> ids;
    // client_platforms holds one row per user, so the join cannot list a person twice. Someone who
    // has reported no platform is not found under any.
    auto stmt =
        db.prepare("SELECT u.id FROM users u JOIN client_platforms p ON p.user_id = u.id "
                   "WHERE p.platform = ?1 AND u.is_bot = 0 AND u.deleted = 0 ORDER BY u.created_at, u.id");
    stmt.bind(1, platform);
    while (stmt.step())
        ids.push_back(stmt.column_text(0));
    return ids;
}

std::vector<client_platform_row> client_platforms(connection &db) {
    std::vector<client_platform_row> rows;
    // Most recent reports come first. There is no join with users here, so bots and deleted
    // accounts are not filtered out.
    auto stmt = db.prepare("SELECT user_id, platform, reported_at FROM client_platforms "
                           "ORDER BY reported_at DESC, user_id");
    while (stmt.step())
        rows.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2)});
    return rows;
}

// An unknown user_id changes no row and is not reported to the caller.
void set_admin_flag(connection &db, std::string_view user_id, bool is_admin) {
    db.prepare("UPDATE users SET is_admin = ?2 WHERE id = ?1").bind(1, user_id).bind(2, is_admin).run();
}

std::int64_t add_premium_credits(connection &db, std::string_view user_id, std::int64_t credits,
                                 std::int64_t now_ms) {
    // The first credit creates the row and later ones add to it: a balance of 30 and credits of 20
    // give 50. The amount is added as given, so a negative one lowers the balance.
    db.prepare("INSERT INTO premium_credits (user_id, balance, updated_at) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (user_id) DO UPDATE SET balance = balance + excluded.balance, "
               "updated_at = excluded.updated_at")
        .bind(1, user_id)
        .bind(2, credits)
        .bind(3, now_ms)
        .run();
    // The new balance is read back by a second statement, so both belong in one write; another
    // writer in between would show up in the result.
    return single_number(
        db.prepare("SELECT balance FROM premium_credits WHERE user_id = ?1").bind(1, user_id));
}

void set_client_platform(connection &db, std::string_view user_id, std::string_view platform,
                         std::int64_t now_ms) {
    // A user has one row, so a new report replaces the earlier platform and time, and no history
    // is kept.
    db.prepare("INSERT INTO client_platforms (user_id, platform, reported_at) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (user_id) DO UPDATE SET platform = excluded.platform, reported_at = "
               "excluded.reported_at")
        .bind(1, user_id)
        .bind(2, platform)
        .bind(3, now_ms)
        .run();
}

} // namespace zev::server::store
