// Downloads: authorised byte GETs, signed URLs for viewers that cannot send a token (<img>,
// <video>), and the signed GET itself. Whatever was uploaded is served as an attachment unless
// it is a raster image, audio or video (blob_response), so no upload ever runs as a page here.
#include "api/blob_storage.h"
#include "api/routes.h"
#include "api/topic_message_records.h"
#include "app/app_context.h"
#include "blobs/blob_response.h"
#include "blobs/content_types.h"
#include "http/response.h"
#include "store/vaults.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// Who may read a blob: the two sides of a direct-chat blob, the viewers of a topic blob's topic,
// the owner of a vault blob's vault.
bool may_read(app_context &app, const store::blob_record &blob, const std::string &user_id) {
    if (blob.kind == "dm")
        return blob.owner_id == user_id || blob.peer_id == user_id;
    if (blob.kind == "workspace" && blob.workspace_id && blob.topic_id)
        return app.db.read([&](store::connection &db) {
            return std::holds_alternative<topic_place>(topic_place_of(db, *blob.workspace_id, *blob.topic_id, user_id));
        });
    if (blob.kind == "vault" && blob.vault_id)
        return app.db.read([&](store::connection &db) { return store::owned_vault(db, *blob.vault_id, user_id); })
            .has_value();
    return false;
}

// The confirmed blob of that kind the caller may read. Anything else, another user's blob
// included, reads as not found so that ids tell nothing.
std::optional<store::blob_record> readable_blob(request_context &ctx, std::string_view kind) {
    const auto &blob_id = ctx.params.at("blob_id");
    if (!blobs::blob_files::is_blob_id(blob_id))
        return std::nullopt;
    auto blob = ctx.app.db.read([&](store::connection &db) { return store::find_blob(db, blob_id); });
    if (!blob || !blob->confirmed || blob->kind != kind || !may_read(ctx.app, *blob, ctx.user().id))
        return std::nullopt;
    // A topic blob is named under its own workspace only.
    if (const auto workspace = ctx.params.find("workspace_id");
        workspace != ctx.params.end() && blob->workspace_id != workspace->second)
        return std::nullopt;
    return blob;
}

response not_found() { return error_response(http::status::not_found, "NOT_FOUND"); }

response bytes_of(request_context &ctx, const store::blob_record &blob, std::string_view type_hint,
                  std::int64_t max_age_s) {
    auto bytes = read_blob_bytes(ctx.app, blob);
    if (!bytes)
        return not_found();
    return blobs::blob_response(ctx.req, std::move(*bytes), blobs::served_content_type(blob.content_type, type_hint),
                                max_age_s);
}

net::awaitable<response> download(request_context &ctx, std::string_view kind) {
    const auto blob = readable_blob(ctx, kind);
    if (!blob)
        co_return not_found();
    co_return bytes_of(ctx, *blob, "", 0);
}

// {url, expires_at}: a link to /_blob/ that works without a token until it expires.
net::awaitable<response> signed_url(request_context &ctx, std::string_view kind, std::string variant,
                                    std::string hint) {
    const auto blob = readable_blob(ctx, kind);
    if (!blob)
        co_return not_found();
    auto &app = ctx.app;
    const auto expires = app.now_s() + app.settings().signed_url_ttl_s;
    // Only a well-formed hint is signed in; the served type still comes from the stored one.
    const auto hint_type = blobs::well_formed_type(hint).value_or("");
    const auto token = app.url_signer.blob_token({blob->id, std::move(variant), expires, hint_type});
    co_return json_response(http::status::ok,
                            object{{"url", app.public_base_url() + "/_blob/" + token}, {"expires_at", expires}});
}

net::awaitable<response> dm_download(request_context &ctx) { co_return co_await download(ctx, "dm"); }
net::awaitable<response> vault_download(request_context &ctx) { co_return co_await download(ctx, "vault"); }
net::awaitable<response> topic_download(request_context &ctx) { co_return co_await download(ctx, "workspace"); }

net::awaitable<response> topic_signed_url(request_context &ctx) {
    co_return co_await signed_url(ctx, "workspace", "", ctx.query("mime").value_or(""));
}

net::awaitable<response> dm_signed_url(request_context &ctx) {
    auto display = ctx.query("display").value_or("");
    if (display != "" && display != "chat" && display != "thumb")
        co_return invalid_input("display");
    co_return co_await signed_url(ctx, "dm", std::move(display), "");
}

net::awaitable<response> vault_signed_url(request_context &ctx) {
    co_return co_await signed_url(ctx, "vault", "", ctx.query("mime").value_or(""));
}

// The signed GET: the token names the blob and its expiry; altered or expired tokens are refused.
net::awaitable<response> signed_get(request_context &ctx) {
    auto &app = ctx.app;
    const auto now = app.now_s();
    const auto token = app.url_signer.read_blob_token(ctx.params.at("token"), now);
    if (!token)
        co_return error_response(http::status::forbidden, "SIGNATURE_INVALID");
    const auto blob = app.db.read([&](store::connection &db) { return store::find_blob(db, token->blob_id); });
    if (!blob || !blob->confirmed)
        co_return not_found();
    co_return bytes_of(ctx, *blob, token->type_hint, token->expires_at - now);
}

} // namespace

void add_blob_download_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/dm-uploads/:blob_id", access::signed_in, dm_download);
    app.routes.add(http::verb::get, "/api/dm-uploads/:blob_id/signed-url", access::signed_in, dm_signed_url);
    app.routes.add(http::verb::get, "/api/vault-upload/:blob_id", access::signed_in, vault_download);
    app.routes.add(http::verb::get, "/api/vault-upload/:blob_id/signed-url", access::signed_in, vault_signed_url);
    app.routes.add(http::verb::get, "/api/workspaces/:workspace_id/blobs/:blob_id", access::signed_in, topic_download);
    app.routes.add(http::verb::get, "/api/workspaces/:workspace_id/blobs/:blob_id/signed-url", access::signed_in,
                   topic_signed_url);
    app.routes.add(http::verb::get, "/_blob/:token", access::anyone, signed_get);
}

} // namespace zev::server::api
