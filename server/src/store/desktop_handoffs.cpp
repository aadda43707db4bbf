/*
 * Stores desktop sign-ins that wait for a browser, one row per id. store_handoff creates the row
 * without a user, complete_handoff fills in the user once, and find_handoff shows the current
 * state, including how many wrong secrets were counted. Comparing digests, checking the expiry and
 * limiting wrong tries are left to the caller, who ends a hand-off with delete_handoff.
 */
#include "store/desktop_handoffs.h"

namespace zev::server::store {

// Returns expired rows as well, since they stay until the next store_handoff, so the caller has to
// compare expires_at with the time.
std::optional<desktop_handoff> find_handoff(connection &db, std::string_view id) {
    auto stmt = db.prepare("SELECT secret_digest, created_at, expires_at, user_id, wrong_secrets FROM "
                           "desktop_handoffs WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return desktop_handoff{stmt.column_text(0), stmt.column_int64(1), stmt.column_int64(2),
                           stmt.column_optional_text(3), static_cast<int>(stmt.column_int64(4))};
}

void store_handoff(connection &db, std::string_view id, std::string_view secret_digest, std::int64_t now_ms,
                   std::int64_t expires_at_ms) {
    db.prepare(
          "INSERT INTO desktop_handoffs (id, secret_digest, created_at, expires_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, id)
        .bind(2, secret_digest)
        .bind(3, now_ms)
        .bind(4, expires_at_ms)
        .run();
    // Hand-offs nobody finished are worth nothing after their five minutes.
    db.prepare("DELETE FROM desktop_handoffs WHERE expires_at <= ?1").bind(1, now_ms).run();
}

// The user_id IS NULL condition lets only the first completion through, and a later one cannot
// replace the user. An unknown id also changes no row and gives false.
bool complete_handoff(connection &db, std::string_view id, std::string_view user_id) {
    db.prepare("UPDATE desktop_handoffs SET user_id = ?1 WHERE id = ?2 AND user_id IS NULL")
        .bind(1, user_id)
        .bind(2, id)
        .run();
    return db.changes() == 1;
}

// The addition happens in SQL, so no count read earlier can be written back. An unknown id updates
// nothing and returns 0.
int count_wrong_secret(connection &db, std::string_view id) {
    db.prepare("UPDATE desktop_handoffs SET wrong_secrets = wrong_secrets + 1 WHERE id = ?1")
        .bind(1, id)
        .run();
    auto stmt = db.prepare("SELECT wrong_secrets FROM desktop_handoffs WHERE id = ?1");
    stmt.bind(1, id);
    return stmt.step() ? static_cast<int>(stmt.column_int64(0)) : 0;
}

void delete_handoff(connection &db, std::string_view id) {
    db.prepare("DELETE FROM desktop_handoffs WHERE id = ?1").bind(1, id).run();
}

} // namespace zev::server::store
