/*
 * Creates, lists, checks and spends registration invites. An invite is looked up by its digest,
 * and a set consumed_at marks it as spent. Checking changes nothing, so only the result of
 * consume_invite settles who gets the invite.
 */
#include "store/registration_invites.h"

namespace zev::server::store {

bool invite_is_valid(connection &db, std::string_view digest, std::int64_t now_ms) {
    // Expiry is exclusive: an invite with expires_at 1000 is valid at 999 and no longer at 1000.
    auto stmt = db.prepare(
        "SELECT 1 FROM registration_invites WHERE digest = ?1 AND consumed_at IS NULL AND expires_at > ?2");
    stmt.bind(1, digest).bind(2, now_ms);
    return stmt.step();
}

std::vector<invite_row> invites_of(connection &db, std::string_view creator_id) {
    auto stmt = db.prepare("SELECT i.id, i.created_at, i.expires_at, i.comment, u.username, i.consumed_at "
                           "FROM registration_invites i LEFT JOIN users u ON u.id = i.consumed_by "
                           "WHERE i.creator_id = ?1 ORDER BY i.created_at DESC, i.id");
    stmt.bind(1, creator_id);
    std::vector<invite_row> rows;
    while (stmt.step()) {
        invite_row row;
        row.id = stmt.column_text(0);
        row.created_at = stmt.column_int64(1);
        row.expires_at = stmt.column_int64(2);
        row.comment = stmt.column_text(3);
        // consumed_at decides whether the invite counts as used, not the joined name. A used
        // invite whose user row is missing gets an empty name, while an unused one keeps an empty
        // optional.
        if (!stmt.column_is_null(5))
            row.consumed_by_username = stmt.column_optional_text(4).value_or("");
        rows.push_back(std::move(row));
    }
    return rows;
}

void store_invite(connection &db, std::string_view id, std::string_view digest, std::string_view creator_id,
                  std::string_view comment, std::int64_t now_ms, std::int64_t expires_at_ms) {
    db.prepare("INSERT INTO registration_invites (id, digest, creator_id, comment, created_at, expires_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, id)
        .bind(2, digest)
        .bind(3, creator_id)
        .bind(4, comment)
        .bind(5, now_ms)
        .bind(6, expires_at_ms)
        .run();
}

bool consume_invite(connection &db, std::string_view digest, std::string_view user_id, std::int64_t now_ms) {
    // Repeats the conditions of invite_is_valid inside the UPDATE, so testing and spending are one
    // step. A second attempt with the same digest finds consumed_at set and matches no row.
    db.prepare("UPDATE registration_invites SET consumed_by = ?1, consumed_at = ?2 "
               "WHERE digest = ?3 AND consumed_at IS NULL AND expires_at > ?2")
        .bind(1, user_id)
        .bind(2, now_ms)
        .bind(3, digest)
        .run();
    // Counts the rows of the connection's latest write, so no other write may come between run and
    // this line.
    return db.changes() == 1;
}

} // namespace zev::server::store
