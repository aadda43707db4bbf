// Uploads: the presigned three steps (presign, PUT to the storage URL, confirm) and the direct
// uploads of topic, vault and direct-chat attachments. Every blob is bound to who uploaded it and where
// it belongs; bytes are only ever named by the server's own ids.
#include "api/blob_storage.h"
#include "api/dm_records.h"
#include "api/routes.h"
#include "api/topic_message_records.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "blobs/content_types.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "store/users.h"
#include "store/vaults.h"

#include <algorithm>
#include <charconv>

namespace zev::server::api {
namespace {

using boost::json::object;

// 25 * 1024 * 1024, the 25 MB that too_large names. A blob of exactly this size is accepted.
constexpr std::int64_t max_blob_bytes = 26'214'400;
// A presigned upload not confirmed within this time is dropped with its bytes.
constexpr std::int64_t pending_upload_life_s = 3600;

// Missing, fractional, zero and negative sizes all give nullopt. The upper limit is left to
// presign, which answers it with 413 instead of 400.
std::optional<std::int64_t> read_size(const object &body) {
    const auto *v = body.if_contains("byte_size");
    if (!v || !v->is_int64() || v->as_int64() < 1)
        return std::nullopt;
    return v->as_int64();
}

// An empty string counts as missing. confirm relies on the nullopt: compared with an id stored in
// the blob's row, it is unequal, so a left-out field cannot match.
std::optional<std::string> read_text(const object &body, std::string_view key) {
    const auto *v = body.if_contains(key);
    if (!v || !v->is_string() || v->as_string().empty())
        return std::nullopt;
    return std::string(v->as_string());
}

response too_large() {
    return error_response(http::status::payload_too_large, "TOO_LARGE", "Файл больше 25 МБ");
}

// Both callers turn an empty result into a 404.
std::optional<store::vault_record> owned_vault(app_context &app, const std::string &vault_id, const std::string &user_id) {
    return app.db.read([&](store::connection &db) { return store::owned_vault(db, vault_id, user_id); });
}

// The signature covers the declared size, but the URL does not carry it: storage_put takes the
// size from the blob's row when it checks. `exp` is in seconds, like now_s.
std::string upload_url(app_context &app, const std::string &blob_id, std::int64_t byte_size) {
    const auto expires = app.now_s() + app.settings().signed_url_ttl_s;
    return app.storage_base_url() + "/_storage/" + blob_id + "?exp=" + std::to_string(expires) +
           "&sig=" + app.url_signer.storage_signature(blob_id, static_cast<std::uint64_t>(byte_size), expires);
}

// The refusal when the caller may not see the topic (or the ids are not ids), else nothing.
std::optional<response> refuse_topic(app_context &app, const std::optional<std::string> &workspace_id,
                                     const std::optional<std::string> &topic_id, const std::string &user_id) {
    // Each id is tested for presence before it is dereferenced, and a caller that gets nullopt
    // back may dereference both ids too, as presign_topic_upload does.
    if (!workspace_id || !realtime::is_uuid_text(*workspace_id))
        return invalid_input("workspace_id");
    if (!topic_id || !realtime::is_uuid_text(*topic_id))
        return invalid_input("topic_id");
    const auto place = app.db.read(
        [&](store::connection &db) { return topic_place_of(db, *workspace_id, *topic_id, user_id); });
    if (const auto *refusal = std::get_if<topic_refusal>(&place))
        return topic_refusal_response(*refusal);
    return std::nullopt;
}

// Exactly 64 lowercase hex digits. Hashes are compared as text, so an uppercase spelling of the
// same hash is refused here instead of failing to match later.
bool is_sha256_hex(const std::optional<std::string> &text) {
    return text && text->size() == 64 &&
           std::all_of(text->begin(), text->end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Answers with an existing blob and no URL, or with a new unconfirmed row and the URL for its
// bytes. The claimed hash serves only the lookup and is not kept in the row: storage_put records
// the hash it computes, and confirm compares a repeated claim with that one.
response presign_topic_upload(request_context &ctx, const object &body, std::int64_t size) {
    auto &app = ctx.app;
    const auto workspace_id = read_text(body, "workspace_id");
    const auto topic_id = read_text(body, "topic_id");
    const auto hash = read_text(body, "content_sha256_hex");
    if (!is_sha256_hex(hash))
        return invalid_input("content_sha256_hex");
    // Must come before the lookup below, which dereferences topic_id and would otherwise tell an
    // outsider whether the topic holds this content.
    if (auto refused = refuse_topic(app, workspace_id, topic_id, ctx.user().id))
        return std::move(*refused);
    // Equal bytes already in this topic need no transfer. Only this topic's: a blob of another
    // topic may be private to people who cannot read this one.
    const auto existing = app.db.read(
        [&](store::connection &db) { return store::topic_blob_with_content(db, *topic_id, *hash, size); });
    if (existing)
        return json_response(http::status::ok, object{{"blob_id", *existing}, {"upload_url", nullptr}, {"deduplicated", true}});
    // Presigning also sweeps out abandoned uploads, so their rows and files do not pile up while
    // new ones are being asked for.
    drop_expired_uploads(app);
    store::blob_record blob;
    blob.id = auth::random_uuid_v4();
    blob.kind = "workspace";
    blob.owner_id = ctx.user().id;
    blob.workspace_id = workspace_id;
    blob.topic_id = topic_id;
    // A placeholder until storage_put records the type it finds from the received bytes.
    blob.content_type = "application/octet-stream";
    blob.byte_size = size;
    blob.created_at = app.now_ms();
    // In seconds, while created_at is in milliseconds. This is the life of the row; the URL has
    // its own expiry from signed_url_ttl_s, so either limit can end the upload first.
    blob.upload_expires_at = app.now_s() + pending_upload_life_s;
    app.db.write([&](store::write_transaction &tx) { store::insert_blob(tx.db, blob); });
    return json_response(http::status::ok, object{{"blob_id", blob.id},
                                                  {"upload_url", upload_url(app, blob.id, size)},
                                                  {"deduplicated", false}});
}

// Both domains share the checks on setting, domain and size; then a workspace request goes to
// presign_topic_upload and a vault request is finished here. Vault uploads are not looked up by
// content, so they always get a URL.
net::awaitable<response> presign(request_context &ctx) {
    auto &app = ctx.app;
    if (!app.settings().presign_available)
        co_return error_response(http::status::not_found, "PRESIGN_NOT_AVAILABLE");
    ZEV_READ_JSON_BODY(body);
    const auto domain = read_text(body, "domain");
    const auto size = read_size(body);
    if (!domain || (*domain != "vault" && *domain != "workspace"))
        co_return invalid_input("domain");
    if (!size)
        co_return invalid_input("byte_size");
    // Checked before the domains part, so presign_topic_upload can count on a size from 1 to
    // max_blob_bytes.
    if (*size > max_blob_bytes)
        co_return too_large();
    if (*domain == "workspace")
        co_return presign_topic_upload(ctx, body, *size);
    const auto vault_id = read_text(body, "vault_id");
    if (!vault_id)
        co_return invalid_input("vault_id");
    if (!owned_vault(app, *vault_id, ctx.user().id))
        co_return error_response(http::status::not_found, "NOT_FOUND");

    drop_expired_uploads(app);
    store::blob_record blob;
    blob.id = auth::random_uuid_v4();
    blob.kind = "vault";
    blob.owner_id = ctx.user().id;
    blob.vault_id = vault_id;
    blob.content_type = "application/octet-stream";
    blob.byte_size = *size;
    blob.created_at = app.now_ms();
    blob.upload_expires_at = app.now_s() + pending_upload_life_s;
    // The row has to exist before the client gets the URL, because storage_put reads the expected
    // size from it.
    app.db.write([&](store::write_transaction &tx) { store::insert_blob(tx.db, blob); });
    co_return json_response(http::status::ok, object{{"blob_id", blob.id},
                                                     {"upload_url", upload_url(app, blob.id, *size)},
                                                     {"deduplicated", false}});
}

// The whole text must be a number that fits: for "1700x" from_chars stops at the x, `end` is not
// the end of the text, and the result is nullopt. A negative number does parse.
std::optional<std::int64_t> parse_seconds(std::optional<std::string> text) {
    std::int64_t value = 0;
    if (!text || text->empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

// The storage's PUT: the signature is the permission (never a 401, which would end a browser
// session). Nothing is written unless the signature, the blob and the size all hold.
net::awaitable<response> storage_put(request_context &ctx) {
    auto &app = ctx.app;
    const auto &blob_id = ctx.params.at("blob_id");
    const auto expires = parse_seconds(ctx.query("exp"));
    const auto signature = ctx.query("sig");
    const auto refused = [] { return error_response(http::status::forbidden, "SIGNATURE_INVALID"); };
    // The id later names a file, so its form is checked before anything else uses it.
    if (!blobs::blob_files::is_blob_id(blob_id) || !expires || !signature)
        co_return refused();
    const auto blob = app.db.read([&](store::connection &db) { return store::find_blob(db, blob_id); });
    // An unknown blob and a wrong signature get the same answer, so the reply does not tell which
    // ids exist.
    if (!blob || !app.url_signer.check_storage_signature(blob_id, static_cast<std::uint64_t>(blob->byte_size), *expires,
                                                         *signature, app.now_s()))
        co_return refused();
    // Once confirmed, a file may be shared by other blobs with equal bytes; replacing it would
    // change their content as well.
    if (blob->confirmed)
        co_return error_response(http::status::conflict, "ALREADY_CONFIRMED", "Файл уже подтверждён");
    const auto &bytes = ctx.req.body();
    if (static_cast<std::int64_t>(bytes.size()) != blob->byte_size)
        co_return error_response(http::status::bad_request, "SIZE_MISMATCH", "Размер не совпадает с заявленным");
    // A repeated PUT before the confirmation replaces the bytes.
    app.blob_files.write(blob_id, bytes);
    // Hash and type are recorded after the file is written. confirm demands a recorded hash, so a
    // first PUT whose write throws cannot be confirmed.
    const auto hash = auth::sha256_hex(bytes);
    const auto type = blobs::stored_content_type(bytes, "");
    app.db.write([&](store::write_transaction &tx) { store::record_received_bytes(tx.db, blob_id, hash, type); });
    response res{http::status::ok, 11};
    res.set(http::field::cache_control, "no-store");
    // Sets a Content-Length of 0, so the client knows that no body follows.
    res.prepare_payload();
    co_return res;
}

// Turns a received upload into a confirmed blob. The caller repeats the domain, the ids and the
// size, and for a topic also the hash, and each must agree with the row. Confirming again succeeds
// and changes nothing.
net::awaitable<response> confirm(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto &app = ctx.app;
    const auto domain = read_text(body, "domain");
    const auto blob_id = read_text(body, "blob_id");
    const auto size = read_size(body);
    if (!domain || (*domain != "vault" && *domain != "workspace"))
        co_return invalid_input("domain");
    if (!blob_id)
        co_return invalid_input("blob_id");
    if (!size)
        co_return invalid_input("byte_size");
    const auto blob = app.db.read([&](store::connection &db) { return store::find_blob(db, *blob_id); });
    // Only the uploader confirms, and only into the vault or topic the blob was presigned for,
    // while they may still see that topic.
    const bool topic = *domain == "workspace";
    // Every mismatch gives the same 404 as a missing blob, so a caller learns nothing about blobs
    // of others. The kind is compared with the domain, so a vault blob cannot be confirmed as a
    // workspace one.
    if (!blob || blob->owner_id != ctx.user().id || blob->kind != *domain ||
        (!topic && blob->vault_id != read_text(body, "vault_id")) ||
        (topic && (blob->workspace_id != read_text(body, "workspace_id") || blob->topic_id != read_text(body, "topic_id"))))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    if (topic) {
        // Asked again because access may have been lost between presign and confirm.
        if (auto refused = refuse_topic(app, blob->workspace_id, blob->topic_id, ctx.user().id))
            co_return std::move(*refused);
    }
    // Has to precede the file check: confirming may have dropped the blob's own file in favour of
    // an equal one, and a retry would then get OBJECT_NOT_FOUND.
    if (blob->confirmed)
        co_return json_response(http::status::ok, object{{"blob_id", blob->id}});
    // The hash is missing until storage_put has taken the bytes, so this catches a confirm sent
    // before the upload.
    if (!blob->sha256 || !app.blob_files.exists(blob->id))
        co_return error_response(http::status::conflict, "OBJECT_NOT_FOUND");
    if (*size != blob->byte_size)
        co_return error_response(http::status::bad_request, "SIZE_MISMATCH", "Размер не совпадает с заявленным");
    // sha256 is known to be set here, so a request without the hash counts as a mismatch. Vault
    // uploads carry no claimed hash to compare.
    if (topic && read_text(body, "content_sha256_hex") != blob->sha256)
        co_return error_response(http::status::bad_request, "HASH_MISMATCH", "Содержимое не совпадает с заявленным");
    confirm_received_blob(app, *blob);
    co_return json_response(http::status::ok, object{{"blob_id", blob->id}});
}

// The raw body of a direct upload: the bytes, or the answer refusing them.
std::optional<response> refuse_body(const request_context &ctx) {
    // 26,214,400 bytes pass, 26,214,401 get the 413, and an empty body gets a 400.
    const auto size = ctx.req.body().size();
    if (size == 0)
        return invalid_input("body");
    if (size > static_cast<std::size_t>(max_blob_bytes))
        return too_large();
    return std::nullopt;
}

// Stores the request's body as a new blob of `kind`, sent directly rather than by a presigned PUT;
// `fill` names what the blob belongs to.
template <typename Fill>
response store_direct_upload(request_context &ctx, std::string kind, Fill fill) {
    // There is no separate confirm step: store_uploaded_blob fills in size, hash and file and
    // marks the row confirmed, so no upload expiry is set. A content_type set by `fill` is only an
    // input to the type finally stored.
    store::blob_record blob;
    blob.id = auth::random_uuid_v4();
    blob.kind = std::move(kind);
    blob.owner_id = ctx.user().id;
    blob.created_at = ctx.app.now_ms();
    fill(blob);
    store_uploaded_blob(ctx.app, blob, ctx.req.body());
    return json_response(http::status::ok, object{{"blob_id", blob.id}});
}

net::awaitable<response> vault_upload(request_context &ctx) {
    auto &app = ctx.app;
    const auto vault_id = ctx.query("vault_id");
    if (!vault_id || vault_id->empty())
        co_return invalid_input("vault_id");
    // Ownership is settled before the body is judged or stored, so a stranger's vault gives 404
    // whatever was sent.
    if (!owned_vault(app, *vault_id, ctx.user().id))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    if (auto refused = refuse_body(ctx))
        co_return std::move(*refused);
    co_return store_direct_upload(ctx, "vault", [&](store::blob_record &blob) { blob.vault_id = vault_id; });
}

net::awaitable<response> topic_upload(request_context &ctx) {
    auto &app = ctx.app;
    const auto workspace_id = ctx.params.at("workspace_id");
    const auto topic_id = ctx.params.at("topic_id");
    if (auto refused = refuse_topic(app, workspace_id, topic_id, ctx.user().id))
        co_return std::move(*refused);
    if (auto refused = refuse_body(ctx))
        co_return std::move(*refused);
    // Equal bytes still get a new blob id here, unlike in presign_topic_upload; only the file
    // behind the ids is shared.
    co_return store_direct_upload(ctx, "workspace", [&](store::blob_record &blob) {
        blob.workspace_id = workspace_id;
        blob.topic_id = topic_id;
    });
}

net::awaitable<response> dm_upload(request_context &ctx) {
    auto &app = ctx.app;
    const auto peer_id = ctx.query("peer_id");
    if (!peer_id || peer_id->empty())
        co_return invalid_input("peer_id");
    // Optional, and limited to 128 bytes because it is text from the client. It is weighed
    // together with the bytes when the stored type is chosen.
    const auto mime = ctx.query("mime").value_or("");
    if (mime.size() > 128)
        co_return invalid_input("mime");
    // A direct-chat blob is readable by its peer, so it goes only to someone the user may write to.
    const auto &user_id = ctx.user().id;
    if (!app.db.read([&](store::connection &db) { return may_write_to(db, user_id, *peer_id); }))
        co_return error_response(http::status::forbidden, "NOT_CONTACT", "Собеседник не в контактах");
    if (auto refused = refuse_body(ctx))
        co_return std::move(*refused);
    co_return store_direct_upload(ctx, "dm", [&](store::blob_record &blob) {
        blob.peer_id = peer_id;
        blob.content_type = mime;
    });
}

} // namespace

// The storage PUT is open to anyone because its signature stands in for a session. The other
// handlers call ctx.user(), so they must stay signed_in.
void add_blob_upload_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/blob-presign", access::signed_in, presign);
    app.routes.add(http::verb::put, "/_storage/:blob_id", access::anyone, storage_put);
    app.routes.add(http::verb::post, "/api/blob-confirm", access::signed_in, confirm);
    app.routes.add(http::verb::post, "/api/vault-upload", access::signed_in, vault_upload);
    app.routes.add(http::verb::post, "/api/dm-uploads", access::signed_in, dm_upload);
    app.routes.add(http::verb::post, "/api/workspaces/:workspace_id/topics/:topic_id/blobs", access::signed_in,
                   topic_upload);
}

} // namespace zev::server::api
