#include "store/migrations.h"

#include <array>

namespace zev::server::store {
namespace {

constexpr std::array migrations{
    migration{1, R"sql(
CREATE TABLE users (
    id             TEXT PRIMARY KEY,
    username       TEXT NOT NULL UNIQUE,
    email          TEXT UNIQUE COLLATE NOCASE,
    password_hash  TEXT,
    email_verified INTEGER NOT NULL DEFAULT 0,
    is_bot         INTEGER NOT NULL DEFAULT 0,
    is_admin       INTEGER NOT NULL DEFAULT 0,
    deleted        INTEGER NOT NULL DEFAULT 0,
    token_version  INTEGER NOT NULL DEFAULT 1,
    created_at     INTEGER NOT NULL
);
-- The service's own accounts: news channel and the AI bots. They have no password and
-- cannot sign in; their names stay reserved.
INSERT INTO users (id, username, is_bot, email_verified, created_at) VALUES
    ('00000000-0000-4000-8000-000000000001', 'tavrick_service', 1, 1, 0),
    ('00000000-0000-4000-8000-000000000002', 'tavrick_ai', 1, 1, 0),
    ('00000000-0000-4000-8000-000000000003', 'tavrick_sigma', 1, 1, 0),
    ('00000000-0000-4000-8000-000000000004', 'tavrick_vessa', 1, 1, 0);
)sql"},
    // Links mailed for e-mail verification and password resets, registration invites and the
    // legal texts a user accepted. Rows go with their user (ON DELETE CASCADE). "IF NOT EXISTS":
    // data directories from before this migration made these tables at start-up.
    migration{2, R"sql(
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
)sql"},
    // Each user's one event counter, shared by the live frames and the sync feed.
    migration{3, R"sql(
CREATE TABLE IF NOT EXISTS realtime_user_seq (
    user_id  TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    last_seq INTEGER NOT NULL
);
)sql"},
    // Contacts (one row per direction), direct messages and the per-user event feed that the
    // sync call replays. `pair_key` is the two participants' ids in order, so one index serves a
    // conversation's history from either side.
    migration{4, R"sql(
CREATE TABLE IF NOT EXISTS contacts (
    user_id    TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    contact_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, contact_id)
);
CREATE TABLE IF NOT EXISTS dm_messages (
    id                  TEXT PRIMARY KEY,
    from_id             TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    to_id               TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    pair_key            TEXT NOT NULL,
    body                TEXT NOT NULL DEFAULT '',
    reply_to            TEXT,
    nonce               TEXT,
    ciphertext          TEXT,
    sender_nonce        TEXT,
    sender_ciphertext   TEXT,
    attachment_blob_ids TEXT,
    created_at          INTEGER NOT NULL,
    created_seq         INTEGER NOT NULL,
    edited              INTEGER NOT NULL DEFAULT 0,
    deleted             INTEGER NOT NULL DEFAULT 0,
    delivered           INTEGER NOT NULL DEFAULT 0,
    read                INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS dm_messages_pair ON dm_messages (pair_key, created_at, id);
CREATE TABLE IF NOT EXISTS dm_events (
    user_id    TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    seq        INTEGER NOT NULL,
    message_id TEXT NOT NULL,
    event      TEXT NOT NULL,
    PRIMARY KEY (user_id, seq)
);
)sql"},
    // Contact requests waiting for an answer, one per direction of a pair.
    migration{5, R"sql(
CREATE TABLE IF NOT EXISTS contact_requests (
    from_id    TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    to_id      TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (from_id, to_id)
);
CREATE INDEX IF NOT EXISTS contact_requests_to ON contact_requests (to_id, created_at);
)sql"},
    // Vaults (single-owner spaces), the one vault PIN of a user (Argon2id, never the PIN itself)
    // and uploaded blobs. A blob's bytes live in the file named by `file_id`: blobs with the same
    // content share one file, so the same upload twice is stored once.
    migration{6, R"sql(
CREATE TABLE vaults (
    id         TEXT PRIMARY KEY,
    owner_id   TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name       TEXT NOT NULL,
    vault_type TEXT NOT NULL CHECK (vault_type IN ('notes', 'board', 'documentation')),
    locked     INTEGER NOT NULL DEFAULT 0,
    icon_key   TEXT,
    board_id   TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX vaults_owner ON vaults (owner_id, created_at, id);
CREATE TABLE vault_pins (
    user_id    TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    pin_hash   TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE blobs (
    id                TEXT PRIMARY KEY,
    kind              TEXT NOT NULL CHECK (kind IN ('dm', 'vault', 'workspace')),
    owner_id          TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    peer_id           TEXT REFERENCES users(id) ON DELETE CASCADE,
    vault_id          TEXT REFERENCES vaults(id) ON DELETE CASCADE,
    workspace_id      TEXT,
    topic_id          TEXT,
    content_type      TEXT NOT NULL,
    byte_size         INTEGER NOT NULL,
    sha256            TEXT,
    file_id           TEXT,
    confirmed         INTEGER NOT NULL DEFAULT 0,
    upload_expires_at INTEGER,
    created_at        INTEGER NOT NULL
);
CREATE INDEX blobs_content ON blobs (sha256, byte_size) WHERE confirmed = 1;
CREATE INDEX blobs_file ON blobs (file_id);
CREATE INDEX blobs_pending ON blobs (upload_expires_at) WHERE confirmed = 0;
)sql"},
};

int current_version(database &db) {
    return db.write([](write_transaction &tx) {
        tx.db.exec_script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        auto stmt = tx.db.prepare("SELECT MAX(version) FROM schema_version");
        if (!stmt.step() || stmt.column_is_null(0))
            return 0;
        return static_cast<int>(stmt.column_int64(0));
    });
}

} // namespace

std::span<const migration> schema_migrations() {
    return migrations;
}

int migrate(database &db, std::span<const migration> list) {
    int version = current_version(db);
    for (const auto &step : list) {
        if (step.version <= version)
            continue;
        db.write([&](write_transaction &tx) {
            tx.db.exec_script(step.sql);
            tx.db.prepare("INSERT INTO schema_version (version) VALUES (?1)").bind(1, step.version).run();
        });
        version = step.version;
    }
    return version;
}

} // namespace zev::server::store
