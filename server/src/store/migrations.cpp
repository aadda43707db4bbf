#include "store/migrations.h"

#include <array>

namespace zev::server::store {
namespace {

// A random version 4 UUID in lower case, made by SQLite: rows a trigger adds need ids too.
#define ZEV_SQL_UUID_V4                                                                                       \
    "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "                              \
    "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || "                \
    "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))))"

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
    // Workspaces with their members and topics, each user's state in a topic (notification mode,
    // unread counts), shared topic pins, personal pins, pinned messages and the preferences the
    // service keeps per user. Everything goes with its workspace, topic or user.
    migration{7, R"sql(
CREATE TABLE workspaces (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL,
    owner_id   TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    ai_enabled INTEGER NOT NULL DEFAULT 0,
    tier       TEXT NOT NULL DEFAULT 'free',
    created_at INTEGER NOT NULL
);
CREATE INDEX workspaces_owner ON workspaces (owner_id);
CREATE TABLE workspace_members (
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    user_id      TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    role         TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'member')),
    joined_at    INTEGER NOT NULL,
    PRIMARY KEY (workspace_id, user_id)
);
CREATE INDEX workspace_members_user ON workspace_members (user_id, joined_at);
CREATE TABLE topics (
    id                     TEXT PRIMARY KEY,
    workspace_id           TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    name                   TEXT NOT NULL,
    topic_type             TEXT NOT NULL CHECK (topic_type IN ('chat', 'kanban', 'documentation')),
    visibility             TEXT NOT NULL CHECK (visibility IN ('public', 'private')),
    creator_id             TEXT REFERENCES users(id) ON DELETE SET NULL,
    icon_key               TEXT,
    color_variant          TEXT,
    ai_allowed             INTEGER NOT NULL,
    board_id               TEXT,
    last_message_at        INTEGER,
    last_message_preview   TEXT,
    last_message_author_id TEXT,
    created_at             INTEGER NOT NULL
);
CREATE INDEX topics_workspace ON topics (workspace_id, created_at, id);
CREATE TABLE topic_allowed_users (
    topic_id TEXT NOT NULL REFERENCES topics(id) ON DELETE CASCADE,
    user_id  TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    PRIMARY KEY (topic_id, user_id)
);
CREATE TABLE topic_user_state (
    topic_id      TEXT NOT NULL REFERENCES topics(id) ON DELETE CASCADE,
    user_id       TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    notify_mode   TEXT NOT NULL DEFAULT 'all' CHECK (notify_mode IN ('all', 'mentions', 'none')),
    unread_count  INTEGER NOT NULL DEFAULT 0,
    mention_count INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (topic_id, user_id)
);
CREATE TABLE pinned_topics (
    topic_id     TEXT PRIMARY KEY REFERENCES topics(id) ON DELETE CASCADE,
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    pinned_by    TEXT NOT NULL,
    pinned_at    INTEGER NOT NULL
);
CREATE INDEX pinned_topics_workspace ON pinned_topics (workspace_id, pinned_at);
CREATE TABLE workspace_plan_payments (
    id           TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    tier         TEXT NOT NULL,
    amount_minor INTEGER NOT NULL,
    status       TEXT NOT NULL,
    created_by   TEXT NOT NULL,
    created_at   INTEGER NOT NULL,
    expires_at   INTEGER NOT NULL
);
CREATE TABLE pins (
    user_id     TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    entity_type TEXT NOT NULL CHECK (entity_type IN ('contact', 'workspace', 'vault')),
    entity_id   TEXT NOT NULL,
    pinned_at   INTEGER NOT NULL,
    PRIMARY KEY (user_id, entity_type, entity_id)
);
-- A topic's pins name their topic too, so that they go with it.
CREATE TABLE pinned_messages (
    context_id      TEXT NOT NULL,
    message_id      TEXT NOT NULL,
    topic_id        TEXT REFERENCES topics(id) ON DELETE CASCADE,
    pinned_by       TEXT NOT NULL,
    pinned_at       INTEGER NOT NULL,
    created_at      INTEGER,
    body_preview    TEXT NOT NULL,
    author_username TEXT,
    from_id         TEXT NOT NULL,
    PRIMARY KEY (context_id, message_id)
);
CREATE TABLE preferences (
    user_id          TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    hot_workspace_id TEXT,
    dm_preview_blur  INTEGER NOT NULL DEFAULT 0,
    pelmar_ui_v2     INTEGER NOT NULL DEFAULT 1
);
)sql"},
    // Sign-in through an outside provider: the fake provider's codes and access tokens (by the
    // SHA-256 of their secret), the identities linked to users, and the desktop's hand-offs.
    migration{8, R"sql(
CREATE TABLE oauth_codes (
    digest         TEXT PRIMARY KEY,
    provider       TEXT NOT NULL,
    client_id      TEXT NOT NULL,
    redirect_uri   TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    sub            TEXT NOT NULL,
    email          TEXT NOT NULL,
    name           TEXT NOT NULL,
    created_at     INTEGER NOT NULL,
    expires_at     INTEGER NOT NULL
);
CREATE TABLE oauth_provider_tokens (
    digest     TEXT PRIMARY KEY,
    provider   TEXT NOT NULL,
    sub        TEXT NOT NULL,
    email      TEXT NOT NULL,
    name       TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE oauth_identities (
    provider  TEXT NOT NULL,
    sub       TEXT NOT NULL,
    user_id   TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    linked_at INTEGER NOT NULL,
    PRIMARY KEY (provider, sub)
);
CREATE TABLE desktop_handoffs (
    id            TEXT PRIMARY KEY,
    secret_digest TEXT NOT NULL,
    created_at    INTEGER NOT NULL,
    expires_at    INTEGER NOT NULL,
    user_id       TEXT REFERENCES users(id) ON DELETE CASCADE,
    wrong_secrets INTEGER NOT NULL DEFAULT 0
);
)sql"},
    // Messages of workspace topics (a server id, and the author's own id for the send so that a
    // resend is the same message), their reactions, and the notes of vaults.
    migration{9, R"sql(
CREATE TABLE topic_messages (
    id           TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id     TEXT NOT NULL REFERENCES topics(id) ON DELETE CASCADE,
    author_id    TEXT NOT NULL,
    client_id    TEXT NOT NULL,
    body         TEXT NOT NULL,
    reply_to     TEXT,
    created_at   INTEGER NOT NULL,
    edited       INTEGER NOT NULL DEFAULT 0,
    deleted      INTEGER NOT NULL DEFAULT 0,
    UNIQUE (author_id, client_id)
);
CREATE INDEX topic_messages_history ON topic_messages (topic_id, created_at, id);
CREATE TABLE topic_message_reactions (
    message_id TEXT NOT NULL REFERENCES topic_messages(id) ON DELETE CASCADE,
    user_id    TEXT NOT NULL,
    emoji      TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (message_id, user_id, emoji)
);
CREATE TABLE vault_notes (
    id         TEXT PRIMARY KEY,
    vault_id   TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    body       TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    deleted    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX vault_notes_history ON vault_notes (vault_id, created_at, id);
)sql"},
    // The premium credits administrators add to a user's balance, and the platform each user's
    // client last reported (the release changelog's "android" audience).
    migration{10, R"sql(
CREATE TABLE premium_credits (
    user_id    TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    balance    INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE client_platforms (
    user_id     TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    platform    TEXT NOT NULL CHECK (platform IN ('desktop', 'ios', 'android', 'web')),
    reported_at INTEGER NOT NULL
);
CREATE INDEX client_platforms_platform ON client_platforms (platform);
)sql"},
    // The file of a workspace's picture (under data_dir/workspace-avatars); null for none.
    migration{11, R"sql(
ALTER TABLE workspaces ADD COLUMN avatar_id TEXT;
)sql"},
    // Each user's image studios; the active one is marked, and the index keeps it to one.
    migration{12, R"sql(
CREATE TABLE studios (
    id         TEXT PRIMARY KEY,
    owner_id   TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name       TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX studios_owner ON studios (owner_id, created_at, id);
CREATE UNIQUE INDEX studios_one_active ON studios (owner_id) WHERE is_default = 1;
)sql"},
    // Kanban boards, each of one kanban topic or one board vault and gone with it. Columns are
    // ordered by an integer position, cards inside a column by a real position, then creation
    // time. A card's labels and checklist are small JSON arrays kept on the card (the editor saves
    // them whole); comments and attachments are rows of their own. Triggers keep every kanban
    // topic and board vault with its board, however it was inserted, and start every board with
    // three columns; topics and vaults from before this migration get theirs here.
    migration{13, R"sql(
CREATE TABLE boards (
    id           TEXT PRIMARY KEY,
    workspace_id TEXT REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id     TEXT UNIQUE REFERENCES topics(id) ON DELETE CASCADE,
    vault_id     TEXT UNIQUE REFERENCES vaults(id) ON DELETE CASCADE,
    created_at   INTEGER NOT NULL,
    CHECK ((topic_id IS NULL) <> (vault_id IS NULL))
);
CREATE TABLE board_columns (
    id         TEXT PRIMARY KEY,
    board_id   TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,
    name       TEXT NOT NULL,
    position   INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX board_columns_board ON board_columns (board_id, position, id);
CREATE TABLE board_labels (
    id         TEXT PRIMARY KEY,
    board_id   TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,
    text       TEXT NOT NULL,
    color      TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX board_labels_board ON board_labels (board_id);
CREATE TABLE board_cards (
    id            TEXT PRIMARY KEY,
    board_id      TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,
    column_id     TEXT NOT NULL REFERENCES board_columns(id) ON DELETE CASCADE,
    title         TEXT NOT NULL,
    description   TEXT,
    position      REAL NOT NULL,
    created_at    INTEGER NOT NULL,
    is_done       INTEGER NOT NULL DEFAULT 0,
    assignee_id   TEXT REFERENCES users(id) ON DELETE SET NULL,
    labels        TEXT NOT NULL DEFAULT '[]',
    checklist     TEXT NOT NULL DEFAULT '[]',
    color_variant TEXT,
    due_at        INTEGER
);
CREATE INDEX board_cards_board ON board_cards (board_id, column_id, position, created_at, id);
CREATE INDEX board_cards_column ON board_cards (column_id, position, created_at, id);
CREATE TABLE card_comments (
    id         TEXT PRIMARY KEY,
    board_id   TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,
    card_id    TEXT NOT NULL REFERENCES board_cards(id) ON DELETE CASCADE,
    user_id    TEXT NOT NULL,
    body       TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX card_comments_card ON card_comments (card_id, created_at, id);
CREATE INDEX card_comments_board ON card_comments (board_id);
CREATE TABLE card_attachments (
    id               TEXT PRIMARY KEY,
    board_id         TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,
    card_id          TEXT NOT NULL REFERENCES board_cards(id) ON DELETE CASCADE,
    blob_id          TEXT NOT NULL REFERENCES blobs(id) ON DELETE CASCADE,
    storage_kind     TEXT NOT NULL CHECK (storage_kind IN ('workspace', 'vault')),
    storage_owner_id TEXT NOT NULL,
    file_name        TEXT NOT NULL,
    mime             TEXT NOT NULL,
    byte_size        INTEGER NOT NULL,
    created_at       INTEGER NOT NULL
);
CREATE INDEX card_attachments_card ON card_attachments (card_id, created_at, id);
CREATE INDEX card_attachments_board ON card_attachments (board_id);
CREATE INDEX card_attachments_blob ON card_attachments (blob_id);

CREATE TRIGGER board_starting_columns AFTER INSERT ON boards BEGIN
    INSERT INTO board_columns (id, board_id, name, position, created_at)
        SELECT )sql" ZEV_SQL_UUID_V4 R"sql(, NEW.id, d.name, d.position, NEW.created_at
        FROM (SELECT 'Надо сделать' AS name, 0 AS position UNION ALL SELECT 'В работе', 1
              UNION ALL SELECT 'Готово', 2) d;
END;
CREATE TRIGGER kanban_topic_board AFTER INSERT ON topics WHEN NEW.topic_type = 'kanban' BEGIN
    UPDATE topics SET board_id = )sql" ZEV_SQL_UUID_V4 R"sql( WHERE id = NEW.id AND board_id IS NULL;
    INSERT INTO boards (id, workspace_id, topic_id, created_at)
        SELECT board_id, workspace_id, id, created_at FROM topics WHERE id = NEW.id;
END;
CREATE TRIGGER board_vault_board AFTER INSERT ON vaults WHEN NEW.vault_type = 'board' BEGIN
    UPDATE vaults SET board_id = )sql" ZEV_SQL_UUID_V4 R"sql( WHERE id = NEW.id AND board_id IS NULL;
    INSERT INTO boards (id, vault_id, created_at) SELECT board_id, id, created_at FROM vaults WHERE id = NEW.id;
END;

UPDATE topics SET board_id = )sql" ZEV_SQL_UUID_V4 R"sql( WHERE topic_type = 'kanban' AND board_id IS NULL;
UPDATE vaults SET board_id = )sql" ZEV_SQL_UUID_V4 R"sql( WHERE vault_type = 'board' AND board_id IS NULL;
INSERT INTO boards (id, workspace_id, topic_id, created_at)
    SELECT board_id, workspace_id, id, created_at FROM topics WHERE topic_type = 'kanban';
INSERT INTO boards (id, vault_id, created_at) SELECT board_id, id, created_at FROM vaults WHERE vault_type = 'board';
)sql"},
    // Payments in topics and what they need: the bank and cash-register modules of each
    // workspace (switched by the integration manager, configured by the owner, secrets sealed
    // with secrets.key), who may create payments, the payments with their card messages,
    // fiscal receipts, the shop and site-form webhook bindings (secrets sealed too) and the
    // orders those brought in. Everything goes with its workspace.
    migration{14, R"sql(
CREATE TABLE payment_modules (
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    module       TEXT NOT NULL CHECK (module IN ('tochka', 'cloudkassir')),
    status       TEXT NOT NULL CHECK (status IN ('enabled', 'disabled')),
    updated_at   INTEGER NOT NULL,
    PRIMARY KEY (workspace_id, module)
);
CREATE TABLE bank_configs (
    workspace_id           TEXT PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
    merchant_id            TEXT NOT NULL,
    account_id             TEXT NOT NULL,
    sealed_token           TEXT NOT NULL,
    callback_url           TEXT,
    webhook_public_key_url TEXT NOT NULL,
    customer_code          TEXT,
    source_name            TEXT,
    ttl_minutes            INTEGER NOT NULL,
    default_topic_id       TEXT REFERENCES topics(id) ON DELETE SET NULL,
    configured_at          INTEGER NOT NULL,
    updated_at             INTEGER NOT NULL
);
CREATE TABLE kassa_configs (
    workspace_id    TEXT PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
    public_id       TEXT NOT NULL,
    sealed_secret   TEXT NOT NULL,
    inn             TEXT NOT NULL,
    taxation_system INTEGER NOT NULL,
    default_vat     INTEGER,
    configured_at   INTEGER NOT NULL,
    updated_at      INTEGER NOT NULL
);
-- topic_id NULL: the permission covers the whole workspace.
CREATE TABLE payment_permissions (
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id     TEXT REFERENCES topics(id) ON DELETE CASCADE,
    user_id      TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    granted_by   TEXT,
    created_at   INTEGER NOT NULL
);
CREATE UNIQUE INDEX payment_permissions_topic ON payment_permissions (topic_id, user_id) WHERE topic_id IS NOT NULL;
CREATE UNIQUE INDEX payment_permissions_workspace ON payment_permissions (workspace_id, user_id) WHERE topic_id IS NULL;
CREATE TABLE topic_payments (
    id               TEXT PRIMARY KEY,
    workspace_id     TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id         TEXT NOT NULL REFERENCES topics(id) ON DELETE CASCADE,
    message_id       TEXT NOT NULL,
    qrc_id           TEXT NOT NULL,
    amount_minor     INTEGER NOT NULL,
    purpose          TEXT NOT NULL,
    status           TEXT NOT NULL CHECK (status IN ('pending', 'paid', 'expired', 'failed', 'cancelled')),
    created_by       TEXT NOT NULL,
    customer_email   TEXT,
    customer_phone   TEXT,
    order_message_id TEXT,
    test_mode        INTEGER NOT NULL DEFAULT 0,
    created_at       INTEGER NOT NULL,
    expires_at       INTEGER NOT NULL,
    paid_at          INTEGER
);
CREATE INDEX topic_payments_pending ON topic_payments (expires_at) WHERE status = 'pending';
CREATE TABLE fiscal_receipts (
    id             TEXT PRIMARY KEY,
    workspace_id   TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id       TEXT REFERENCES topics(id) ON DELETE SET NULL,
    payment_id     TEXT UNIQUE REFERENCES topic_payments(id) ON DELETE SET NULL,
    amount_minor   INTEGER NOT NULL,
    item_label     TEXT NOT NULL,
    customer_email TEXT,
    customer_phone TEXT,
    test_mode      INTEGER NOT NULL DEFAULT 0,
    status         TEXT NOT NULL CHECK (status IN ('queued', 'processed')),
    held           INTEGER NOT NULL DEFAULT 0,
    process_at     INTEGER NOT NULL,
    created_at     INTEGER NOT NULL,
    updated_at     INTEGER NOT NULL
);
CREATE INDEX fiscal_receipts_queued ON fiscal_receipts (process_at) WHERE status = 'queued';
CREATE TABLE webhook_bindings (
    id            TEXT PRIMARY KEY,
    kind          TEXT NOT NULL CHECK (kind IN ('woocommerce', 'contact_forms')),
    workspace_id  TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id      TEXT NOT NULL REFERENCES topics(id) ON DELETE CASCADE,
    site_url      TEXT,
    path_token    TEXT NOT NULL UNIQUE,
    sealed_secret TEXT NOT NULL,
    created_at    INTEGER NOT NULL,
    updated_at    INTEGER NOT NULL,
    disabled_at   INTEGER
);
CREATE INDEX webhook_bindings_workspace ON webhook_bindings (workspace_id, kind, created_at);
CREATE TABLE shop_orders (
    message_id     TEXT PRIMARY KEY,
    workspace_id   TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id       TEXT NOT NULL REFERENCES topics(id) ON DELETE CASCADE,
    wc_order_id    TEXT NOT NULL,
    currency       TEXT NOT NULL,
    amount_minor   INTEGER,
    billing_email  TEXT,
    billing_phone  TEXT,
    created_at     INTEGER NOT NULL
);
)sql"},
    // Documentation libraries: the pages of a documentation topic or vault (`library_id` is that
    // topic's or vault's id), their public links and the uploaded files they show (blobs of the
    // library's topic or vault). A parent is not deleted by cascade: a deep tree would exceed
    // SQLite's trigger depth, so a page and its descendants go in one statement.
    migration{16, R"sql(
CREATE TABLE doc_pages (
    id                TEXT PRIMARY KEY,
    workspace_id      TEXT REFERENCES workspaces(id) ON DELETE CASCADE,
    topic_id          TEXT REFERENCES topics(id) ON DELETE CASCADE,
    vault_id          TEXT REFERENCES vaults(id) ON DELETE CASCADE,
    library_id        TEXT NOT NULL,
    parent_id         TEXT REFERENCES doc_pages(id),
    title             TEXT NOT NULL DEFAULT '',
    icon_key          TEXT,
    position          REAL NOT NULL,
    revision          INTEGER NOT NULL DEFAULT 1,
    content_json      TEXT NOT NULL DEFAULT '[]',
    body_text         TEXT NOT NULL DEFAULT '',
    last_edit_snippet TEXT,
    created_by        TEXT NOT NULL,
    last_editor_id    TEXT,
    created_at        INTEGER NOT NULL,
    updated_at        INTEGER NOT NULL,
    CHECK ((topic_id IS NULL) <> (vault_id IS NULL)),
    CHECK (library_id = COALESCE(topic_id, vault_id))
);
CREATE INDEX doc_pages_library ON doc_pages (library_id, parent_id, position, id);
CREATE INDEX doc_pages_parent ON doc_pages (parent_id);
CREATE INDEX doc_pages_recent ON doc_pages (library_id, updated_at);
CREATE TABLE doc_publish_links (
    id                  TEXT PRIMARY KEY,
    page_id             TEXT NOT NULL REFERENCES doc_pages(id) ON DELETE CASCADE,
    public_token        TEXT NOT NULL UNIQUE,
    include_descendants INTEGER NOT NULL,
    created_at          INTEGER NOT NULL
);
CREATE INDEX doc_publish_links_page ON doc_publish_links (page_id, created_at);
CREATE TABLE doc_assets (
    blob_id    TEXT PRIMARY KEY REFERENCES blobs(id) ON DELETE CASCADE,
    page_id    TEXT NOT NULL REFERENCES doc_pages(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL
);
CREATE INDEX doc_assets_page ON doc_assets (page_id);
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
