/*
 * Keeps the state of a provider sign-in in SQLite: short-lived codes and access tokens, found by
 * digest, and lasting links from a provider's `sub` to a user. A code is stored once and taken
 * once, while a token can be looked up repeatedly. Expiry times are handed back with the rows and
 * not compared during lookup, so callers judge them against their own clock.
 */
#include "store/oauth.h"

namespace zev::server::store {
namespace {

// Expects sub, email and name in three adjacent columns starting at `first`: 4 in the code query,
// 1 in the token query. Reordering either SELECT list breaks this.
oauth_identity read_identity(const statement &stmt, int first) {
    return {stmt.column_text(first), stmt.column_text(first + 1), stmt.column_text(first + 2)};
}

} // namespace

// `digest` is the primary key, so a second insert of the same digest fails instead of replacing
// the first code.
void store_oauth_code(connection &db, std::string_view digest, const oauth_code &code, std::int64_t now_ms) {
    db.prepare(
          "INSERT INTO oauth_codes (digest, provider, client_id, redirect_uri, code_challenge, sub, email, "
          "name, created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bind(1, digest)
        .bind(2, code.provider)
        .bind(3, code.client_id)
        .bind(4, code.redirect_uri)
        .bind(5, code.code_challenge)
        .bind(6, code.identity.sub)
        .bind(7, code.identity.email)
        .bind(8, code.identity.name)
        .bind(9, now_ms)
        .bind(10, code.expires_at)
        .run();
}

std::optional<oauth_code> take_oauth_code(connection &db, std::string_view digest) {
    auto stmt =
        db.prepare("SELECT provider, client_id, redirect_uri, code_challenge, sub, email, name, expires_at "
                   "FROM oauth_codes WHERE digest = ?1");
    stmt.bind(1, digest);
    if (!stmt.step())
        return std::nullopt;
    oauth_code code{stmt.column_text(0), stmt.column_text(1),    stmt.column_text(2),
                    stmt.column_text(3), read_identity(stmt, 4), stmt.column_int64(7)};
    // Removing the row makes the code single-use: a later call with this digest gets nullopt.
    db.prepare("DELETE FROM oauth_codes WHERE digest = ?1").bind(1, digest).run();
    return code;
}

// The cleanup after the insert includes the boundary: at now_ms 5000, a token expiring at 5000
// goes and one expiring at 5001 stays.
void store_oauth_provider_token(connection &db, std::string_view digest, const oauth_provider_token &token,
                                std::int64_t now_ms) {
    db.prepare(
          "INSERT INTO oauth_provider_tokens (digest, provider, sub, email, name, created_at, expires_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, digest)
        .bind(2, token.provider)
        .bind(3, token.identity.sub)
        .bind(4, token.identity.email)
        .bind(5, token.identity.name)
        .bind(6, now_ms)
        .bind(7, token.expires_at)
        .run();
    // Expired tokens are of no further use; they go as new ones come.
    db.prepare("DELETE FROM oauth_provider_tokens WHERE expires_at <= ?1").bind(1, now_ms).run();
}

std::optional<oauth_provider_token> find_oauth_provider_token(connection &db, std::string_view digest) {
    auto stmt = db.prepare(
        "SELECT provider, sub, email, name, expires_at FROM oauth_provider_tokens WHERE digest = ?1");
    stmt.bind(1, digest);
    if (!stmt.step())
        return std::nullopt;
    return oauth_provider_token{stmt.column_text(0), read_identity(stmt, 1), stmt.column_int64(4)};
}

void link_oauth_identity(connection &db, std::string_view provider, std::string_view sub,
                         std::string_view user_id, std::int64_t now_ms) {
    // (provider, sub) is the primary key, so the first link wins: linking the same identity to
    // another user changes nothing and reports nothing. find_oauth_user tells who holds it.
    db.prepare("INSERT OR IGNORE INTO oauth_identities (provider, sub, user_id, linked_at) VALUES (?1, ?2, "
               "?3, ?4)")
        .bind(1, provider)
        .bind(2, sub)
        .bind(3, user_id)
        .bind(4, now_ms)
        .run();
}

std::optional<std::string> find_oauth_user(connection &db, std::string_view provider, std::string_view sub) {
    auto stmt = db.prepare("SELECT user_id FROM oauth_identities WHERE provider = ?1 AND sub = ?2");
    stmt.bind(1, provider).bind(2, sub);
    if (!stmt.step())
        return std::nullopt;
    return stmt.column_text(0);
}

void clear_oauth(connection &db) {
    // Rows in oauth_identities are kept, so users stay linked to their provider accounts.
    db.exec_script(
        "DELETE FROM oauth_codes; DELETE FROM oauth_provider_tokens; DELETE FROM desktop_handoffs;");
}

} // namespace zev::server::store
