// The owner's bindings of WooCommerce shops and Contact Form 7 sites to topics: list, create
// (its secret is answered this once and kept sealed) and switch off.
#include "api/account_rules.h"
#include "api/payment_rules.h"
#include "api/routes.h"
#include "api/webhook_records.h"
#include "api/workspace_records.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/topics.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// The shop and form routes name their own texts for INVALID_INPUT and NOT_FOUND, so these go
// without a message.
response invalid() {
    return error_response(http::status::bad_request, "INVALID_INPUT");
}

response not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

// Nothing for the workspace's owner; NOT_FOUND for strangers (the workspace is not theirs to
// know of) and FORBIDDEN_WORKSPACE_OWNER_ONLY for its other members.
std::optional<response> owner_refusal(store::connection &db, std::string_view workspace_id,
                                      std::string_view user_id) {
    const auto membership = store::find_membership(db, workspace_id, user_id);
    // No membership is answered as if the workspace did not exist; a member already knows of it,
    // so the refusal below can name the real reason.
    if (!membership)
        return not_found();
    if (membership->role != "owner")
        return error_response(http::status::forbidden, "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    return std::nullopt;
}

// A missing key and a value that is not a string both give nullopt. An empty string passes and is
// left for the later lookups to judge.
std::optional<std::string> text_of(const object &body, std::string_view key) {
    const auto *value = body.if_contains(key);
    return value && value->is_string() ? std::optional<std::string>(value->as_string()) : std::nullopt;
}

net::awaitable<response> list_bindings(request_context &ctx, const webhook_kind &kind) {
    // A missing parameter becomes an empty id and goes through the same ownership check as any
    // other, so it needs no refusal of its own.
    const auto workspace_id = ctx.query("workspaceId").value_or("");
    const auto &user = ctx.user();
    const auto &app = ctx.app;
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        // Checked in the same read that fetches the list, before any binding is loaded.
        if (auto refused = owner_refusal(db, workspace_id, user.id))
            return std::move(*refused);
        boost::json::array list;
        // Filtered by kind, so the shop route does not show form bindings or the other way round.
        for (const auto &binding : store::active_webhook_bindings(db, workspace_id, kind.key))
            list.push_back(binding_json(app, kind, binding));
        return json_response(http::status::ok, object{{"bindings", std::move(list)}});
    });
}

// Input is checked before the transaction opens; ownership and the topic are checked inside it,
// next to the insert that depends on them.
net::awaitable<response> create_binding(request_context &ctx, const webhook_kind &kind) {
    ZEV_READ_JSON_BODY(body);
    const auto workspace_id = text_of(body, "workspaceId");
    const auto topic_id = text_of(body, "topicId");
    const auto *site = body.if_contains("siteUrl");
    // siteUrl may be missing, null or a string; any other type is refused.
    if (!workspace_id || !topic_id || (site && !site->is_null() && !site->is_string()))
        co_return invalid();
    std::optional<std::string> site_url;
    // A blank address counts as none given, so site_url stays unset instead of failing the URL
    // check.
    if (site && site->is_string() && !trimmed(site->as_string()).empty()) {
        site_url = trimmed(site->as_string());
        if (!is_stored_url(*site_url))
            co_return invalid();
    }
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        if (auto refused = owner_refusal(tx.db, *workspace_id, user.id))
            return std::move(*refused);
        // Searched within the workspace whose ownership was just proved, so a topic of another
        // workspace is not found. Both that and a topic that is not a chat are answered as bad
        // input.
        const auto topic = store::find_topic(tx.db, *workspace_id, *topic_id);
        if (!topic || topic->topic_type != "chat")
            return invalid();
        // The plain secret lives in this local alone: the record gets the sealed form and the
        // answer below gets the text.
        const auto secret = auth::random_link_secret();
        const auto now = app.now_ms();
        store::webhook_binding binding;
        binding.id = auth::random_uuid_v4();
        binding.kind = std::string(kind.key);
        binding.workspace_id = *workspace_id;
        binding.topic_id = topic->id;
        binding.topic_name = topic->name;
        binding.site_url = site_url;
        // A second random value, separate from the secret, because this one is part of the
        // delivery address and is shown again in later lists.
        binding.path_token = auth::random_link_secret();
        binding.sealed_secret = app.secrets.seal(secret);
        binding.created_at = now;
        binding.updated_at = now;
        store::insert_webhook_binding(tx.db, binding);
        auto record = binding_json(app, kind, binding);
        // Added to this one answer after binding_json, which leaves the secret out. Moving it in
        // there would put it into the lists too.
        record["webhookSecret"] = secret;
        return json_response(http::status::ok, object{{"binding", std::move(record)}});
    });
}

net::awaitable<response> remove_binding(request_context &ctx, const webhook_kind &kind) {
    const auto workspace_id = ctx.query("workspaceId").value_or("");
    const auto &binding_id = ctx.params.at("binding_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        if (auto refused = owner_refusal(tx.db, workspace_id, user.id))
            return std::move(*refused);
        const auto binding = store::find_webhook_binding(tx.db, binding_id);
        // The id alone is not enough: the binding must belong to the workspace the caller owns and
        // to the kind of this route. One already switched off reads as not found, so a repeated
        // delete gets NOT_FOUND.
        if (!binding || binding->workspace_id != workspace_id || binding->kind != kind.key ||
            binding->disabled_at)
            return not_found();
        store::disable_webhook_binding(tx.db, binding->id, app.now_ms());
        return ok_response();
    });
}

// Registers the same three handlers under the kind's own path. The lambdas keep a reference to
// kind and run long after this call returns, so pass only objects that live as long as the routes,
// never a temporary.
void add_binding_routes(app_context &app, const webhook_kind &kind) {
    const auto base = "/api/integrations/" + std::string(kind.route) + "/bindings";
    auto &r = app.routes;
    r.add(http::verb::get, base, access::signed_in,
          [&kind](request_context &ctx) { return list_bindings(ctx, kind); });
    r.add(http::verb::post, base, access::signed_in,
          [&kind](request_context &ctx) { return create_binding(ctx, kind); });
    r.add(http::verb::delete_, base + "/:binding_id", access::signed_in,
          [&kind](request_context &ctx) { return remove_binding(ctx, kind); });
}

} // namespace

object binding_json(const app_context &app, const webhook_kind &kind, const store::webhook_binding &binding) {
    // For a route "x" and a token "abc" this gives "/hooks/x/abc"; deliveryUrl is the same path
    // behind the public base URL.
    const auto path = "/hooks/" + std::string(kind.route) + "/" + binding.path_token;
    return object{
        {"id", binding.id},
        {"workspaceId", binding.workspace_id},
        {"topicId", binding.topic_id},
        {"topicName", binding.topic_name},
        {"siteUrl", binding.site_url ? boost::json::value(*binding.site_url) : boost::json::value(nullptr)},
        {"deliveryUrl", app.public_base_url() + path},
        {"deliveryPath", path},
        {"publicPathToken", binding.path_token},
        {"createdAt", binding.created_at},
        {"updatedAt", binding.updated_at},
        {"disabledAt",
         binding.disabled_at ? boost::json::value(*binding.disabled_at) : boost::json::value(nullptr)}};
}

void add_webhook_binding_routes(app_context &app) {
    add_binding_routes(app, shop_webhooks);
    add_binding_routes(app, form_webhooks);
}

} // namespace zev::server::api
