/*
 * Stores one-time links in account_link_tokens and moves them from valid to used. A link is found
 * by digest and kind together, so a digest asked for under the wrong kind is unknown. find_link
 * only reads; use_link and retire_links both end a link by setting used_at.
 */
#include "store/account_links.h"

namespace zev::server::store {
namespace {

std::string_view kind_name(link_kind kind) {
    return kind == link_kind::verify_email ? "verify" : "reset";
}

} // namespace

link_lookup find_link(connection &db, link_kind kind, std::string_view digest, std::int64_t now_ms) {
    auto stmt = db.prepare(
        "SELECT user_id, expires_at, used_at FROM account_link_tokens WHERE digest = ?1 AND kind = ?2");
    stmt.bind(1, digest).bind(2, kind_name(kind));
    if (!stmt.step())
        return {};
    link_lookup found;
    found.user_id = stmt.column_text(0);
    // Used is tested before expired, so a spent link stays "used" after its time. A link expiring
    // at 1000 is already expired when now is 1000.
    if (!stmt.column_is_null(2))
        found.state = link_state::used;
    else if (stmt.column_int64(1) <= now_ms)
        found.state = link_state::expired;
    else
        found.state = link_state::valid;
    return found;
}

void store_link(connection &db, link_kind kind, std::string_view digest, std::string_view user_id,
                std::int64_t now_ms, std::int64_t expires_at_ms) {
    db.prepare("INSERT INTO account_link_tokens (digest, kind, user_id, created_at, expires_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, digest)
        .bind(2, kind_name(kind))
        .bind(3, user_id)
        .bind(4, now_ms)
        .bind(5, expires_at_ms)
        .run();
}

bool use_link(connection &db, link_kind kind, std::string_view digest, std::int64_t now_ms) {
    // The used_at IS NULL condition makes this a claim: the first call changes one row, a repeat
    // changes none and returns false. Expiry is not tested here, only in find_link.
    db.prepare(
          "UPDATE account_link_tokens SET used_at = ?1 WHERE digest = ?2 AND kind = ?3 AND used_at IS NULL")
        .bind(1, now_ms)
        .bind(2, digest)
        .bind(3, kind_name(kind))
        .run();
    return db.changes() == 1;
}

void retire_links(connection &db, link_kind kind, std::string_view user_id, std::int64_t now_ms) {
    // Links already used keep their time. Call this after use_link, as it would also mark the link
    // being used and make that call return false.
    db.prepare(
          "UPDATE account_link_tokens SET used_at = ?1 WHERE user_id = ?2 AND kind = ?3 AND used_at IS NULL")
        .bind(1, now_ms)
        .bind(2, user_id)
        .bind(3, kind_name(kind))
        .run();
}

} // namespace zev::server::store
