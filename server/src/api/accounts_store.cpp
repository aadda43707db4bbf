/*
 * Holds the database side of the account flows, together with an in-memory list of sent mail.
 * Links and invites are looked up by digest, so a caller hashes the incoming secret before asking
 * about it. Both follow the same path: insert, check without changing anything, then spend through
 * a conditional update whose row count tells whether this call won. The database functions keep no
 * state between calls and rely on the caller's lock, while the mailbox guards its own list with a
 * separate mutex.
 */
#include "api/accounts_store.h"

#include "api/accounts_rules.h"
#include "auth/keys.h"

#include <algorithm>
#include <boost/json.hpp>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zev::server::accounts {
namespace {

// This text is stored in the kind column and matched by later queries, so changing a word would
// cut off links already in a database. Anything other than verify_email maps to "reset", so a
// third kind would need its own case.
std::string_view kind_name(token_kind kind) {
    return kind == token_kind::verify_email ? "verify" : "reset";
}

} // namespace

std::string new_link_secret() {
    std::string bytes(32, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return auth::base64url_encode(bytes);
}

std::string secret_digest(std::string_view secret) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(secret.data()), secret.size());
    // Two hex digits per byte and a terminating zero: 32 * 2 + 1 = 65 characters, of which 64 are
    // returned.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

// May run again on an existing database, since IF NOT EXISTS skips what is there; for the same
// reason a column added to this text does not reach a table that already exists. A null used_at or
// consumed_at means not yet spent. Deleting the user who took an invite clears consumed_by but
// leaves consumed_at, so the invite does not become usable again.
void ensure_schema(store::database &db) {
    db.exec_script(R"sql(
CREATE TABLE IF NOT EXISTS account_link_tokens (
    digest     TEXT PRIMARY KEY,
    kind       TEXT NOT NULL,
    user_id    TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at    INTEGER
);
CREATE INDEX IF NOT EXISTS account_link_tokens_user ON account_link_tokens (user_id, kind);
CREATE TABLE IF NOT EXISTS registration_invites (
    id          TEXT PRIMARY KEY,
    digest      TEXT NOT NULL UNIQUE,
    creator_id  TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    comment     TEXT NOT NULL DEFAULT '',
    created_at  INTEGER NOT NULL,
    expires_at  INTEGER NOT NULL,
    consumed_by TEXT REFERENCES users(id) ON DELETE SET NULL,
    consumed_at INTEGER
);
CREATE INDEX IF NOT EXISTS registration_invites_creator ON registration_invites (creator_id, created_at);
CREATE TABLE IF NOT EXISTS legal_acceptances (
    user_id     TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    accepted    TEXT NOT NULL,
    accepted_at INTEGER NOT NULL
);
)sql");
}

void store_token(store::database &db, token_kind kind, std::string_view digest, std::string_view user_id,
                 std::int64_t now_ms, std::int64_t expires_at_ms) {
    // used_at is left out and so starts as null, which marks the link as unused. The digest is the
    // primary key, so the same one cannot be stored twice.
    db.prepare("INSERT INTO account_link_tokens (digest, kind, user_id, created_at, expires_at) VALUES (?1, "
               "?2, ?3, ?4, ?5)")
        .bind(1, digest)
        .bind(2, kind_name(kind))
        .bind(3, user_id)
        .bind(4, now_ms)
        .bind(5, expires_at_ms)
        .run();
}

token_lookup find_token(store::database &db, token_kind kind, std::string_view digest, std::int64_t now_ms) {
    // The kind is part of the match, so a reset link presented as a verification link comes back
    // as unknown, with an empty user_id.
    auto stmt = db.prepare(
        "SELECT user_id, expires_at, used_at FROM account_link_tokens WHERE digest = ?1 AND kind = ?2");
    stmt.bind(1, digest).bind(2, kind_name(kind));
    if (!stmt.step())
        return {};
    token_lookup found;
    found.user_id = stmt.column_text(0);
    // Used is tested before expired, so a link that is both reports used. The expiry moment itself
    // is already too late: with expires_at 1000, a link is valid at 999 and expired at 1000.
    // user_id is filled in for all three states.
    if (!stmt.column_is_null(2))
        found.state = token_state::used;
    else if (stmt.column_int64(1) <= now_ms)
        found.state = token_state::expired;
    else
        found.state = token_state::valid;
    return found;
}

bool use_token(store::database &db, token_kind kind, std::string_view digest, std::int64_t now_ms) {
    // The used_at IS NULL condition makes check and change one step: of two calls for the same
    // digest, the second changes no row and gets false. Expiry is not looked at here; find_token
    // is what judges it.
    db.prepare(
          "UPDATE account_link_tokens SET used_at = ?1 WHERE digest = ?2 AND kind = ?3 AND used_at IS NULL")
        .bind(1, now_ms)
        .bind(2, digest)
        .bind(3, kind_name(kind))
        .run();
    return db.changes() == 1;
}

void retire_tokens(store::database &db, token_kind kind, std::string_view user_id, std::int64_t now_ms) {
    // Retired links get the same used_at mark as spent ones, so find_token reports them as used.
    // Links already spent keep their earlier time.
    db.prepare(
          "UPDATE account_link_tokens SET used_at = ?1 WHERE user_id = ?2 AND kind = ?3 AND used_at IS NULL")
        .bind(1, now_ms)
        .bind(2, user_id)
        .bind(3, kind_name(kind))
        .run();
}

void store_invite(store::database &db, std::string_view id, std::string_view digest,
                  std::string_view creator_id, std::string_view comment, std::int64_t now_ms,
                  std::int64_t expires_at_ms) {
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

bool invite_is_valid(store::database &db, std::string_view digest, std::int64_t now_ms) {
    auto stmt = db.prepare(
        "SELECT 1 FROM registration_invites WHERE digest = ?1 AND consumed_at IS NULL AND expires_at > ?2");
    stmt.bind(1, digest).bind(2, now_ms);
    return stmt.step();
}

bool consume_invite(store::database &db, std::string_view digest, std::string_view user_id,
                    std::int64_t now_ms) {
    // Repeats the conditions of invite_is_valid, so an invite that was taken or ran out after that
    // check changes no row and yields false. ?2 serves as both the consumption time and the expiry
    // limit.
    db.prepare("UPDATE registration_invites SET consumed_by = ?1, consumed_at = ?2 "
               "WHERE digest = ?3 AND consumed_at IS NULL AND expires_at > ?2")
        .bind(1, user_id)
        .bind(2, now_ms)
        .bind(3, digest)
        .run();
    return db.changes() == 1;
}

std::vector<invite_row> invites_of(store::database &db, std::string_view creator_id) {
    // The left join keeps invites nobody has taken, and the id settles the order of invites
    // created in the same millisecond.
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
        // consumed_at decides whether the invite was taken, not the joined name. If the account
        // that took it has been deleted, the name is null and becomes an empty string, which still
        // differs from the unset value of an open invite.
        if (!stmt.column_is_null(5))
            row.consumed_by_username = stmt.column_optional_text(4).value_or("");
        rows.push_back(std::move(row));
    }
    return rows;
}

void set_password_verified(store::database &db, std::string_view user_id, std::string_view password_hash) {
    // One statement changes both columns, so the new hash is not stored without the verified flag.
    db.prepare("UPDATE users SET password_hash = ?1, email_verified = 1 WHERE id = ?2")
        .bind(1, password_hash)
        .bind(2, user_id)
        .run();
}

void set_email_verified(store::database &db, std::string_view user_id) {
    db.prepare("UPDATE users SET email_verified = 1 WHERE id = ?1").bind(1, user_id).run();
}

void set_username(store::database &db, std::string_view user_id, std::string_view username) {
    db.prepare("UPDATE users SET username = ?1 WHERE id = ?2").bind(1, username).bind(2, user_id).run();
}

void store_legal_acceptance(store::database &db, std::string_view user_id, std::string_view json,
                            std::int64_t now_ms) {
    // The table has no key, so a repeated acceptance adds a row and earlier ones remain.
    db.prepare("INSERT INTO legal_acceptances (user_id, accepted, accepted_at) VALUES (?1, ?2, ?3)")
        .bind(1, user_id)
        .bind(2, json)
        .bind(3, now_ms)
        .run();
}

void mailbox::send(mail message) {
    boost::json::array links;
    for (const auto &link : message.links)
        links.emplace_back(link);
    // The line is built before the lock is taken, which keeps serialization out of the critical
    // section, and before the message is moved into the list.
    const auto line =
        boost::json::serialize(boost::json::object{{"id", message.id},
                                                   {"to", message.to},
                                                   {"subject", message.subject},
                                                   {"text", message.text},
                                                   {"links", std::move(links)},
                                                   {"sent_at", iso_from_ms(message.sent_at_ms)}}) +
        "\n";
    std::lock_guard lock(mutex_);
    if (!log_path_.empty()) {
        // The 0600 mode applies only when this call creates the file. If the file cannot be
        // opened, the mail is still kept in memory.
        const int fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    mails_.push_back(std::move(message));
}

std::vector<mail> mailbox::list(std::string_view to) const {
    std::lock_guard lock(mutex_);
    std::vector<mail> out;
    for (auto it = mails_.rbegin(); it != mails_.rend(); ++it) {
        if (to.empty() || it->to == to)
            out.push_back(*it);
    }
    return out;
}

// Empties the list in memory only; lines already in the log file stay.
void mailbox::clear() {
    std::lock_guard lock(mutex_);
    mails_.clear();
}

} // namespace zev::server::accounts
