#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// One uploaded blob. A presigned one is pending (not confirmed) until its owner confirms the
// bytes the storage received; only confirmed blobs are ever served.
struct blob_record {
    std::string id;
    std::string kind; // "dm", "vault" or "workspace"
    std::string owner_id;
    std::optional<std::string> peer_id;  // "dm": the other participant
    std::optional<std::string> vault_id; // "vault"
    std::optional<std::string> workspace_id;
    std::optional<std::string> topic_id;
    std::string content_type;
    std::int64_t byte_size = 0;
    std::optional<std::string> sha256; // of the bytes received
    std::optional<std::string> file_id; // the file holding them (shared by equal blobs)
    bool confirmed = false;
    std::optional<std::int64_t> upload_expires_at; // s; pending blobs only
    std::int64_t created_at = 0;
};

[[nodiscard]] std::optional<blob_record> find_blob(connection &db, std::string_view id);
// A confirmed blob with these bytes, whose file can serve another blob.
[[nodiscard]] std::optional<std::string> file_with_content(connection &db, std::string_view sha256,
                                                           std::int64_t byte_size);
// A confirmed blob of the topic with these bytes (topic uploads skip the transfer then).
[[nodiscard]] std::optional<std::string> topic_blob_with_content(connection &db, std::string_view topic_id,
                                                                 std::string_view sha256, std::int64_t byte_size);
[[nodiscard]] bool file_in_use(connection &db, std::string_view file_id);
// Ids of the files that blobs of the vault use (to drop once the vault is gone).
[[nodiscard]] std::vector<std::string> files_of_vault(connection &db, std::string_view vault_id);

// The calls below write: run them inside database::write.
void insert_blob(connection &db, const blob_record &blob);
// What a storage PUT received for a pending blob.
void record_received_bytes(connection &db, std::string_view id, std::string_view sha256, std::string_view content_type);
void confirm_blob(connection &db, std::string_view id, std::string_view file_id);
// Removes the blob's row; its file may still serve other blobs (drop_unused_files decides).
void delete_blob(connection &db, std::string_view id);
// Pending blobs whose upload time ended before `now_s`: removed, their ids returned (their own
// files go too).
[[nodiscard]] std::vector<std::string> delete_expired_uploads(connection &db, std::int64_t now_s);

} // namespace zev::server::store
