// Files shown in documentation pages: the upload (raw bytes, stored as a blob of the library's
// topic or vault and bound to its page), the signed URL a viewer loads it by, and the public read
// through a page's public link. Served by the blob rules: inline only for raster images, audio
// and video, so no upload ever runs as a page here.
#include "api/blob_storage.h"
#include "api/doc_library.h"
#include "api/docs_public.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "blobs/blob_response.h"
#include "blobs/content_types.h"
#include "http/response.h"
#include "realtime/frames.h"

namespace zev::server::api {
namespace {

using boost::json::object;

constexpr std::size_t max_asset_bytes = 26'214'400;
// Public files are the same for everyone who has the link; a short cache spares reloads.
constexpr std::int64_t public_asset_max_age_s = 300;

response not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

net::awaitable<response> upload_asset(request_context &ctx) {
    auto &app = ctx.app;
    const auto &user_id = ctx.user().id;
    auto page =
        app.db.read([&](store::connection &db) { return page_for(db, ctx.params.at("page_id"), user_id); });
    if (auto *refusal = std::get_if<response>(&page))
        co_return std::move(*refusal);
    const auto &library = std::get<reachable_page>(page).page.library;
    const auto &page_id = std::get<reachable_page>(page).page.id;
    const auto &bytes = ctx.req.body();
    if (bytes.empty())
        co_return invalid_input("body");
    if (bytes.size() > max_asset_bytes)
        co_return error_response(http::status::payload_too_large, "TOO_LARGE", "Файл больше 25 МБ");

    store::blob_record blob;
    blob.id = auth::random_uuid_v4();
    blob.owner_id = user_id;
    blob.created_at = app.now_ms();
    blob.content_type = std::string(ctx.req[http::field::content_type]);
    if (library.vault_id) {
        blob.kind = "vault";
        blob.vault_id = library.vault_id;
    } else {
        blob.kind = "workspace";
        blob.workspace_id = library.workspace_id;
        blob.topic_id = library.topic_id;
    }
    store_uploaded_blob(app, blob, bytes);
    // The page may have gone while the bytes were written: then the blob goes too.
    const bool bound = app.db.write([&](store::write_transaction &tx) {
        if (!store::find_doc_page(tx.db, page_id)) {
            store::delete_blob(tx.db, blob.id);
            return false;
        }
        store::insert_doc_asset(tx.db, blob.id, page_id, app.now_ms());
        return true;
    });
    if (!bound) {
        drop_unused_files(app, {blob.file_id.value_or(blob.id)});
        co_return not_found();
    }
    object answer{{"asset_id", blob.id}};
    if (!app.settings().docs_asset_id_only)
        answer["url"] = "/api/docs/assets/" + blob.id;
    co_return json_response(http::status::ok, answer);
}

// The asset's blob when its page is one the caller may read.
std::optional<store::blob_record> readable_asset(store::connection &db, std::string_view asset_id,
                                                 std::string_view user_id) {
    if (!realtime::is_uuid_text(asset_id))
        return std::nullopt;
    const auto page_id = store::doc_asset_page(db, asset_id);
    if (!page_id || std::holds_alternative<response>(page_for(db, *page_id, user_id)))
        return std::nullopt;
    auto blob = store::find_blob(db, asset_id);
    if (!blob || !blob->confirmed)
        return std::nullopt;
    return blob;
}

net::awaitable<response> asset_signed_url(request_context &ctx) {
    auto &app = ctx.app;
    const auto blob = app.db.read(
        [&](store::connection &db) { return readable_asset(db, ctx.params.at("asset_id"), ctx.user().id); });
    if (!blob)
        co_return not_found();
    const auto expires = app.now_s() + app.settings().signed_url_ttl_s;
    const auto token = app.url_signer.blob_token({blob->id, "", expires, ""});
    co_return json_response(http::status::ok, object{{"url", app.public_base_url() + "/_blob/" + token},
                                                     {"expires_at", expires}});
}

net::awaitable<response> public_asset(request_context &ctx) {
    auto &app = ctx.app;
    const auto &asset_id = ctx.params.at("asset_id");
    const auto blob = app.db.read([&](store::connection &db) -> std::optional<store::blob_record> {
        if (!realtime::is_uuid_text(asset_id))
            return std::nullopt;
        const auto scope = public_scope_of(db, ctx.params.at("token"));
        const auto page_id = store::doc_asset_page(db, asset_id);
        if (!scope || !page_id || !scope->contains(*page_id))
            return std::nullopt;
        auto found = store::find_blob(db, asset_id);
        if (!found || !found->confirmed)
            return std::nullopt;
        return found;
    });
    if (!blob)
        co_return not_found();
    auto bytes = read_blob_bytes(app, *blob);
    if (!bytes)
        co_return not_found();
    co_return blobs::blob_response(ctx.req, std::move(*bytes),
                                   blobs::served_content_type(blob->content_type, ""),
                                   public_asset_max_age_s);
}

} // namespace

void add_doc_asset_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::post, "/api/docs/pages/:page_id/assets", access::signed_in, upload_asset);
    r.add(http::verb::get, "/api/docs/assets/:asset_id/signed-url", access::signed_in, asset_signed_url);
    r.add(http::verb::get, "/api/public/docs/:token/assets/:asset_id", access::anyone, public_asset);
}

} // namespace zev::server::api
