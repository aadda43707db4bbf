#include "api/blob_storage.h"

#include "app/app_context.h"
#include "auth/keys.h"
#include "blobs/content_types.h"

namespace zev::server::api {

void store_uploaded_blob(app_context &app, store::blob_record &blob, std::string_view bytes) {
    blob.sha256 = auth::sha256_hex(bytes);
    blob.byte_size = static_cast<std::int64_t>(bytes.size());
    blob.content_type = blobs::stored_content_type(bytes, blob.content_type);
    blob.confirmed = true;
    // The file is written inside the write so that no other upload of the same bytes can pick a
    // file that is not there yet.
    app.db.write([&](store::write_transaction &tx) {
        auto shared = store::file_with_content(tx.db, *blob.sha256, blob.byte_size);
        if (!shared || !app.blob_files.exists(*shared)) {
            app.blob_files.write(blob.id, bytes);
            shared = blob.id;
        }
        blob.file_id = shared;
        store::insert_blob(tx.db, blob);
    });
}

void confirm_received_blob(app_context &app, const store::blob_record &blob) {
    const bool shares = app.db.write([&](store::write_transaction &tx) {
        auto shared = store::file_with_content(tx.db, blob.sha256.value_or(""), blob.byte_size);
        const bool other = shared && *shared != blob.id && app.blob_files.exists(*shared);
        store::confirm_blob(tx.db, blob.id, other ? *shared : blob.id);
        return other;
    });
    if (shares)
        drop_unused_files(app, {blob.id});
}

std::optional<std::string> read_blob_bytes(app_context &app, const store::blob_record &blob) {
    return app.blob_files.read(blob.file_id.value_or(blob.id));
}

void drop_unused_files(app_context &app, const std::vector<std::string> &file_ids) {
    if (file_ids.empty())
        return;
    // Inside a write, so no upload can start sharing a file between the check and the removal.
    app.db.write([&](store::write_transaction &tx) {
        for (const auto &id : file_ids) {
            if (!store::file_in_use(tx.db, id))
                app.blob_files.remove(id);
        }
    });
}

void drop_expired_uploads(app_context &app) {
    const auto expired = app.db.write(
        [&](store::write_transaction &tx) { return store::delete_expired_uploads(tx.db, app.now_s()); });
    drop_unused_files(app, expired);
}

} // namespace zev::server::api
