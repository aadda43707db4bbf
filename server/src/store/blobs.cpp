/*
 * Reads and writes the rows of the blobs table. A pending upload starts in insert_blob, gets its
 * hash and content type from record_received_bytes, and is tied to a file by confirm_blob;
 * delete_expired_uploads removes the pending ones whose time ran out. Several blobs can share one
 * file, so the lookups by content find bytes already stored, and file_in_use tells whether a file
 * still has a row behind it.
 */
#include "store/blobs.h"

namespace zev::server::store {
namespace {

// Joined with the rest of each query at compile time, so every statement stays one literal.
#define ZEV_BLOB_COLUMNS \
    "SELECT id, kind, owner_id, peer_id, vault_id, workspace_id, topic_id, content_type, byte_size, sha256, " \
    "file_id, confirmed, upload_expires_at, created_at FROM blobs "

// The column numbers follow the list in ZEV_BLOB_COLUMNS, so a column inserted in its middle
// shifts every number after it.
blob_record read_blob(const statement &stmt) {
    blob_record blob;
    blob.id = stmt.column_text(0);
    blob.kind = stmt.column_text(1);
    blob.owner_id = stmt.column_text(2);
    blob.peer_id = stmt.column_optional_text(3);
    blob.vault_id = stmt.column_optional_text(4);
    blob.workspace_id = stmt.column_optional_text(5);
    blob.topic_id = stmt.column_optional_text(6);
    blob.content_type = stmt.column_text(7);
    blob.byte_size = stmt.column_int64(8);
    blob.sha256 = stmt.column_optional_text(9);
    blob.file_id = stmt.column_optional_text(10);
    blob.confirmed = stmt.column_int64(11) != 0;
    // SQLite reads a NULL integer as 0, which would pass for a real expiry time, so NULL leaves
    // the optional empty.
    if (!stmt.column_is_null(12))
        blob.upload_expires_at = stmt.column_int64(12);
    blob.created_at = stmt.column_int64(13);
    return blob;
}

std::optional<std::string> first_text(statement &stmt) {
    if (!stmt.step())
        return std::nullopt;
    return stmt.column_text(0);
}

} // namespace

// Pending blobs are found too, so a caller about to serve bytes has to check `confirmed` itself.
std::optional<blob_record> find_blob(connection &db, std::string_view id) {
    auto stmt = db.prepare(ZEV_BLOB_COLUMNS "WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return read_blob(stmt);
}

// Returns the id of the file, not of the blob. Without an ORDER BY, which of several matching rows
// answers is not fixed.
std::optional<std::string> file_with_content(connection &db, std::string_view sha256, std::int64_t byte_size) {
    auto stmt = db.prepare("SELECT file_id FROM blobs WHERE confirmed = 1 AND sha256 = ?1 AND byte_size = ?2 "
                           "AND file_id IS NOT NULL LIMIT 1");
    stmt.bind(1, sha256).bind(2, byte_size);
    return first_text(stmt);
}

// Returns the blob's own id, unlike file_with_content, and the oldest match wins.
std::optional<std::string> topic_blob_with_content(connection &db, std::string_view topic_id,
                                                   std::string_view sha256, std::int64_t byte_size) {
    auto stmt = db.prepare("SELECT id FROM blobs WHERE confirmed = 1 AND kind = 'workspace' AND topic_id = ?1 "
                           "AND sha256 = ?2 AND byte_size = ?3 ORDER BY created_at LIMIT 1");
    stmt.bind(1, topic_id).bind(2, sha256).bind(3, byte_size);
    return first_text(stmt);
}

// A pending blob's bytes count under its own id. Once blob B is confirmed onto file A, only A is
// in use through it, and a file named B is not.
bool file_in_use(connection &db, std::string_view file_id) {
    auto stmt = db.prepare("SELECT 1 FROM blobs WHERE file_id = ?1 OR (id = ?1 AND confirmed = 0) LIMIT 1");
    stmt.bind(1, file_id);
    return stmt.step();
}

// Pending blobs without a file_id contribute their own id. Two blobs on file A plus a pending C
// give A and C. Run it while the vault's blob rows still exist, as it finds the files through
// them.
std::vector<std::string> files_of_vault(connection &db, std::string_view vault_id) {
    auto stmt = db.prepare("SELECT DISTINCT COALESCE(file_id, id) FROM blobs WHERE vault_id = ?1");
    stmt.bind(1, vault_id);
    std::vector<std::string> files;
    while (stmt.step())
        files.push_back(stmt.column_text(0));
    return files;
}

void insert_blob(connection &db, const blob_record &blob) {
    auto stmt = db.prepare("INSERT INTO blobs (id, kind, owner_id, peer_id, vault_id, workspace_id, topic_id, "
                           "content_type, byte_size, sha256, file_id, confirmed, upload_expires_at, created_at) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    stmt.bind(1, blob.id)
        .bind(2, blob.kind)
        .bind(3, blob.owner_id)
        .bind(4, blob.peer_id)
        .bind(5, blob.vault_id)
        .bind(6, blob.workspace_id)
        .bind(7, blob.topic_id)
        .bind(8, blob.content_type)
        .bind(9, blob.byte_size)
        .bind(10, blob.sha256)
        .bind(11, blob.file_id)
        .bind(12, blob.confirmed);
    if (blob.upload_expires_at)
        stmt.bind(13, *blob.upload_expires_at);
    else
        stmt.bind_null(13);
    stmt.bind(14, blob.created_at).run();
}

// The test on `confirmed` keeps a late upload from changing the hash of a confirmed blob; such a
// call changes no row.
void record_received_bytes(connection &db, std::string_view id, std::string_view sha256, std::string_view content_type) {
    db.prepare("UPDATE blobs SET sha256 = ?2, content_type = ?3 WHERE id = ?1 AND confirmed = 0")
        .bind(1, id)
        .bind(2, sha256)
        .bind(3, content_type)
        .run();
}

void delete_blob(connection &db, std::string_view id) {
    db.prepare("DELETE FROM blobs WHERE id = ?1").bind(1, id).run();
}

// `file_id` may be the file of an equal blob found by file_with_content. Clearing the expiry keeps
// it a property of pending blobs only.
void confirm_blob(connection &db, std::string_view id, std::string_view file_id) {
    db.prepare("UPDATE blobs SET confirmed = 1, file_id = ?2, upload_expires_at = NULL WHERE id = ?1")
        .bind(1, id)
        .bind(2, file_id)
        .run();
}

// The comparison is strict: an upload expiring at 100 survives a call with 100 and goes at 101. A
// NULL expiry never matches.
std::vector<std::string> delete_expired_uploads(connection &db, std::int64_t now_s) {
    auto stmt = db.prepare("DELETE FROM blobs WHERE confirmed = 0 AND upload_expires_at < ?1 RETURNING id");
    stmt.bind(1, now_s);
    std::vector<std::string> ids;
    while (stmt.step())
        ids.push_back(stmt.column_text(0));
    return ids;
}

} // namespace zev::server::store
