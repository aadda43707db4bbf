// The bank and cash-register modules of workspaces: the platform's integration manager
// switches them on and off and lists them (/integration-… commands); every member may read a
// module's status, which the payment and order cards ask before they offer receipts and
// payment links; only the owner, who edits them, is shown the stored details.
#include "api/payment_access.h"
#include "api/payment_records.h"
#include "api/payment_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/integrations.h"

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

// Both manager-only handlers, switch_module and list_modules, refuse through this, so the client
// sees the same 403 code from either.
response not_manager() {
    return error_response(http::status::forbidden, "FORBIDDEN_PLATFORM_INTEGRATION_MANAGER");
}

// Only a missing value turns into JSON null; an empty string that was stored stays an empty
// string.
value optional_json(const std::optional<std::string> &text) {
    return text ? value(*text) : value(nullptr);
}

// A stored 0 is sent as 0, and null is kept for a missing number.
value optional_json(const std::optional<std::int64_t> &number) {
    return number ? value(*number) : value(nullptr);
}

// The key is sent even when the store finds no module for the workspace; its value is then null,
// which differs from a module whose status is disabled.
value module_or_null(store::connection &db, std::string_view workspace_id, std::string_view module) {
    const auto found = store::find_payment_module(db, workspace_id, module);
    return found ? value(module_json(*found)) : value(nullptr);
}

// The configured address wins. With none configured, the address is built on this server's own
// public base URL.
std::string default_public_key_url(const app_context &app) {
    return app.config.webhook_public_key_url.empty() ? app.public_base_url() + "/__fake/sbp/public-key"
                                                     : app.config.webhook_public_key_url;
}

// The object is built in two steps: first what any caller of the workspace may see, then the
// details for the owner. A null in "details" therefore has two causes, no stored config or a
// caller who is not the owner, and "configured" tells them apart.
object bank_status(const app_context &app, store::connection &db, const workspace_caller &caller) {
    const auto &workspace_id = caller.workspace().id;
    const auto config = store::find_bank_config(db, workspace_id);
    // The config may be missing, so each field taken from it is guarded and falls back to null.
    // The defaults do not depend on it and are sent either way; the default lifetime of 1440
    // minutes is one day.
    object status_config{
        {"configured", config.has_value()},
        {"configuredAt", config ? value(config->configured_at) : value(nullptr)},
        {"updatedAt", config ? value(config->updated_at) : value(nullptr)},
        {"defaultSbpTopicId", config ? optional_json(config->default_topic_id) : value(nullptr)},
        {"defaultSbpTopicName", config ? optional_json(config->default_topic_name) : value(nullptr)},
        {"defaults", object{{"callbackUrl", app.public_base_url() + "/hooks/tochka"},
                            {"webhookPublicKeyUrl", default_public_key_url(app)},
                            {"customerCode", nullptr},
                            {"sourceName", nullptr},
                            {"defaultTtlMinutes", 1440}}},
        {"details", nullptr},
    };
    // The config is tested first because the block dereferences it. Any role other than "owner"
    // keeps the null set above, so a new stored detail belongs inside this block and not in the
    // common part.
    if (config && caller.role() == "owner") {
        status_config["details"] = object{{"merchantId", config->merchant_id},
                                          {"accountId", config->account_id},
                                          {"callbackUrl", optional_json(config->callback_url)},
                                          {"webhookPublicKeyUrl", config->webhook_public_key_url},
                                          {"customerCode", optional_json(config->customer_code)},
                                          {"sourceName", optional_json(config->source_name)},
                                          {"defaultTtlMinutes", config->ttl_minutes},
                                          {"defaultSbpTopicId", optional_json(config->default_topic_id)}};
    }
    return object{{"workspaceId", workspace_id},
                  {"integration", module_or_null(db, workspace_id, bank_module)},
                  {"config", std::move(status_config)}};
}

// Follows the same two steps as bank_status, but needs no app settings because its defaults are
// constants.
object kassa_status(store::connection &db, const workspace_caller &caller) {
    const auto &workspace_id = caller.workspace().id;
    const auto config = store::find_kassa_config(db, workspace_id);
    object status_config{
        {"configured", config.has_value()},
        {"configuredAt", config ? value(config->configured_at) : value(nullptr)},
        {"updatedAt", config ? value(config->updated_at) : value(nullptr)},
        {"defaults", object{{"taxationSystem", 1}, {"defaultVat", nullptr}}},
        {"details", nullptr},
    };
    // As with the bank, the stored details are added only for the owner and only when a config
    // exists.
    if (config && caller.role() == "owner") {
        status_config["details"] = object{{"publicId", config->public_id},
                                          {"inn", config->inn},
                                          {"taxationSystem", config->taxation_system},
                                          {"defaultVat", optional_json(config->default_vat)}};
    }
    return object{{"workspaceId", workspace_id},
                  {"integration", module_or_null(db, workspace_id, kassa_module)},
                  {"config", std::move(status_config)}};
}

// Any signed-in user can reach this handler, and membership is settled inside the read, where the
// workspace is looked up.
net::awaitable<response> module_status(request_context &ctx, std::string_view module) {
    // A missing parameter becomes an empty id and goes through the same caller check as any other
    // id.
    const auto workspace_id = ctx.query("workspaceId").value_or("");
    const auto &user = ctx.user();
    const auto &app = ctx.app;
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        // Declares the caller used below, or returns the refusal from this lambda, so nothing
        // about the module is read before it passes.
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, user.id);
        // Whatever is not the bank module is answered as the cash register; a third module would
        // need its own branch here.
        return json_response(http::status::ok,
                             module == bank_module ? bank_status(app, db, caller) : kassa_status(db, caller));
    });
}

// enable or disable: the status the module takes.
net::awaitable<response> switch_module(request_context &ctx, std::string_view module,
                                       std::string_view status) {
    ZEV_READ_JSON_BODY(body);
    if (!ctx.app.is_integration_manager(ctx.user()))
        co_return not_manager();
    // The pointer is null when the key is absent, so that test must come before the type and the
    // size. The size counts bytes: 256 two-byte Cyrillic letters just fit into 512.
    const auto *ref = body.if_contains("workspace");
    if (!ref || !ref->is_string() || ref->as_string().size() > 512)
        co_return invalid_input("workspace");
    auto &app = ctx.app;
    // Resolving the reference and writing the status share one write transaction, so the id that
    // was found is the id that gets changed.
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        std::vector<named_workspace> workspaces;
        // The names come in a temporary list, so the strings are moved out of it and not copied.
        for (auto &w : store::all_workspace_names(tx.db))
            workspaces.push_back({std::move(w.id), std::move(w.name)});
        // Yields either a workspace id or an error. An ambiguous reference gets 409, so no module
        // is switched on a guess between workspaces; any other error gets 404.
        const auto resolved = resolve_workspace_ref(workspaces, ref->as_string());
        if (const auto *error = std::get_if<workspace_ref_error>(&resolved)) {
            return *error == workspace_ref_error::ambiguous
                       ? error_response(http::status::conflict, "WORKSPACE_REF_AMBIGUOUS")
                       : error_response(http::status::not_found, "WORKSPACE_NOT_FOUND");
        }
        // Refers to the string inside resolved, and is valid because the error case has already
        // returned.
        const auto &workspace_id = std::get<std::string>(resolved);
        store::set_payment_module(tx.db, workspace_id, module, status, app.now_ms());
        // The module is read back after the write, so the answer carries what is stored. The
        // result is dereferenced directly, relying on the write just above.
        return json_response(
            http::status::ok,
            object{{"integration", module_json(*store::find_payment_module(tx.db, workspace_id, module))}});
    });
}

// Covers one module with no workspace filter, hence the manager check before the read. When there
// are no modules the answer holds an empty array.
net::awaitable<response> list_modules(request_context &ctx, std::string_view module) {
    if (!ctx.app.is_integration_manager(ctx.user()))
        co_return not_manager();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        boost::json::array list;
        for (const auto &m : store::payment_modules(db, module))
            list.push_back(module_json(m));
        return json_response(http::status::ok, object{{"integrations", std::move(list)}});
    });
}

// Each handler captures the module as a view, not a copy of its text, so the characters must
// outlive the registered routes. Being signed in is only the first gate; the handlers check the
// manager right or membership themselves.
void add_module_routes(app_context &app, std::string_view module) {
    const auto base = "/api/payments/integrations/" + std::string(module);
    auto &r = app.routes;
    r.add(http::verb::get, base + "/status", access::signed_in,
          [module](request_context &ctx) { return module_status(ctx, module); });
    // The status is a string literal, so the view kept by the coroutine stays valid while it waits
    // for the request body.
    r.add(http::verb::post, base + "/enable", access::signed_in,
          [module](request_context &ctx) { return switch_module(ctx, module, "enabled"); });
    r.add(http::verb::post, base + "/disable", access::signed_in,
          [module](request_context &ctx) { return switch_module(ctx, module, "disabled"); });
    r.add(http::verb::get, base + "/list", access::signed_in,
          [module](request_context &ctx) { return list_modules(ctx, module); });
}

} // namespace

// Both modules get the same four routes, differing only in the path segment and the module name
// handed to the handlers.
void add_integration_module_routes(app_context &app) {
    add_module_routes(app, bank_module);
    add_module_routes(app, kassa_module);
}

} // namespace zev::server::api
