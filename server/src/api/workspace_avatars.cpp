// A workspace's picture: owners and admins upload the raw bytes of a PNG, JPEG or WebP, which
// is stored under a name the server picks and served to anyone who knows that name. The type is
// read from the bytes, never from what the client declares, so nothing else (SVG, HTML) is kept.
#include "api/routes.h"
#include "api/workspace_records.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "blobs/blob_response.h"
#include "blobs/content_types.h"
#include "http/response.h"

#include <algorithm>
#include <array>

namespace zev::server::api {
namespace {

constexpr std::size_t max_avatar_bytes = 5 * 1024 * 1024;
// Names are never reused, so a served picture never changes under its URL.
constexpr std::int64_t avatar_max_age_s = 7 * 24 * 3600;

bool is_avatar_type(std::string_view type) {
    constexpr std::array accepted{"image/png", "image/jpeg", "image/webp"};
    return std::find(accepted.begin(), accepted.end(), type) != accepted.end();
}

std::optional<response> refuse_picture(std::string_view bytes) {
    if (bytes.empty())
        return invalid_input("body");
    if (bytes.size() > max_avatar_bytes)
        return error_response(http::status::payload_too_large, "TOO_LARGE", "Файл больше 5 МБ");
    const auto type = blobs::sniff_content_type(bytes);
    if (!type || !is_avatar_type(*type))
        return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE",
                              "Нужна картинка PNG, JPEG или WebP");
    return std::nullopt;
}

// The caller's refusal, or nothing when they may change the workspace's picture.
std::optional<response> refuse_caller(store::connection &db, std::string_view workspace_id, std::string_view user_id) {
    auto found = caller_in(db, workspace_id, user_id);
    if (auto *refusal = std::get_if<response>(&found))
        return std::move(*refusal);
    if (!may(std::get<workspace_caller>(found).role(), workspace_action::change_avatar))
        return error_response(http::status::forbidden, "FORBIDDEN_ADMIN");
    return std::nullopt;
}

net::awaitable<response> upload_avatar(request_context &ctx) {
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    // Refused callers learn nothing about their bytes and cost no disk write.
    if (auto refused = app.db.read([&](store::connection &db) { return refuse_caller(db, workspace_id, user.id); }))
        co_return std::move(*refused);
    const auto &bytes = ctx.req.body();
    if (auto refused = refuse_picture(bytes))
        co_return std::move(*refused);

    const auto avatar_id = auth::random_uuid_v4();
    workspace_avatar_files(app).write(avatar_id, bytes);
    std::optional<std::string> replaced;
    // The role is checked again in the write: it may have changed since the look above.
    auto refused = app.db.write([&](store::write_transaction &tx) -> std::optional<response> {
        if (auto refusal = refuse_caller(tx.db, workspace_id, user.id))
            return refusal;
        replaced = store::set_workspace_avatar(tx.db, workspace_id, avatar_id);
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        return std::nullopt;
    });
    if (refused) {
        workspace_avatar_files(app).remove(avatar_id);
        co_return std::move(*refused);
    }
    if (replaced)
        workspace_avatar_files(app).remove(*replaced);
    const auto url = workspace_avatar_url(avatar_id);
    co_return json_response(http::status::ok, boost::json::object{{"avatar_url", url}, {"avatar", avatar_urls_json(url)}});
}

// Public like every picture shown by <img>: the random name is the only key.
net::awaitable<response> serve_avatar(request_context &ctx) {
    const auto &avatar_id = ctx.params.at("avatar_id");
    if (!blobs::blob_files::is_blob_id(avatar_id))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    auto bytes = workspace_avatar_files(ctx.app).read(avatar_id);
    if (!bytes)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    const auto type = blobs::sniff_content_type(*bytes).value_or("application/octet-stream");
    co_return blobs::blob_response(ctx.req, std::move(*bytes), is_avatar_type(type) ? type : "application/octet-stream",
                                   avatar_max_age_s);
}

} // namespace

blobs::blob_files workspace_avatar_files(const app_context &app) {
    return blobs::blob_files(app.config.data_dir / "workspace-avatars");
}

void add_workspace_avatar_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/workspaces/:workspace_id/avatar", access::signed_in, upload_avatar);
    app.routes.add(http::verb::get, "/media/workspace-avatars/:avatar_id", access::anyone, serve_avatar);
}

} // namespace zev::server::api
