#pragma once

#include "store/blobs.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// Blob rows and their files kept in step. Equal bytes are stored once: a blob whose content a
// confirmed blob already holds points at that blob's file.

// Stores the bytes of a direct upload and its confirmed row (type, size and hash from the bytes).
void store_uploaded_blob(app_context &app, store::blob_record &blob, std::string_view bytes);
// Confirms a presigned blob whose bytes the storage received: it keeps its own file, or shares
// an equal one and drops its own.
void confirm_received_blob(app_context &app, const store::blob_record &blob);
// The bytes of a confirmed blob; nullopt when its file is gone.
[[nodiscard]] std::optional<std::string> read_blob_bytes(app_context &app, const store::blob_record &blob);
// Removes those files that no blob uses any more.
void drop_unused_files(app_context &app, const std::vector<std::string> &file_ids);
// Presigned uploads never confirmed in time go, with whatever the storage received for them.
void drop_expired_uploads(app_context &app);

} // namespace zev::server::api
