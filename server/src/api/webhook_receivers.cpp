// Where shops and sites deliver: /hooks/woocommerce/<token> and /hooks/contact-forms/<token>.
// The path names the binding; the body must carry its HMAC under the binding's secret
// (compared in constant time). A switched-off or unknown binding is not there at all. The test
// controls sign and deliver sample orders and forms the same way.
#include "api/routes.h"
#include "api/webhook_records.h"
#include "app/app_context.h"
#include "auth/secret_box.h"
#include "http/response.h"

namespace zev::server::api {
namespace {

using boost::json::object;

using deliver_function = std::variant<std::string, delivery_refusal> (*)(app_context &,
                                                                         const store::webhook_binding &,
                                                                         std::string_view);

deliver_function deliverer_of(const webhook_kind &kind) {
    return kind.key == shop_webhooks.key ? deliver_shop_order : deliver_form_request;
}

response delivered(std::variant<std::string, delivery_refusal> outcome) {
    if (const auto *refused = std::get_if<delivery_refusal>(&outcome))
        return error_response(http::status::bad_request, "INVALID_INPUT", refused->reason);
    return json_response(http::status::ok,
                         object{{"ok", true}, {"message_id", std::get<std::string>(outcome)}});
}

// WooCommerce pings a new webhook with a form post of its id before the first order, unsigned.
bool is_shop_ping(const request &req) {
    return req.body().starts_with("webhook_id=");
}

net::awaitable<response> receive(request_context &ctx, const webhook_kind &kind) {
    const auto &body = ctx.req.body();
    if (body.size() > kind.max_body_bytes)
        co_return error_response(http::status::payload_too_large, "TOO_LARGE");
    auto &app = ctx.app;
    const auto &token = ctx.params.at("token");
    const auto binding = app.db.read(
        [&](store::connection &db) { return store::find_webhook_binding_by_token(db, kind.key, token); });
    if (!binding || binding->disabled_at)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    if (kind.key == shop_webhooks.key && is_shop_ping(ctx.req))
        co_return ok_response();
    const auto secret = app.secrets.open(binding->sealed_secret);
    const auto signature = ctx.req[kind.signature];
    if (!secret || signature.empty() ||
        !auth::equal_in_constant_time(signature, auth::hmac_sha256_base64(*secret, body)))
        co_return error_response(http::status::unauthorized, "SIGNATURE_INVALID");
    co_return delivered(deliverer_of(kind)(app, *binding, body));
}

object sample_order() {
    return object{{"id", 1001},
                  {"currency", "RUB"},
                  {"total", "1499.60"},
                  {"billing", object{{"email", "buyer@example.test"},
                                     {"phone", "+7 900 000-00-00"},
                                     {"first_name", "Анна"},
                                     {"last_name", "Покупатель"}}},
                  {"line_items",
                   boost::json::array{object{{"name", "Чайник"}, {"quantity", 1}, {"total", "1499.60"}}}}};
}

object sample_form() {
    return object{{"form_title", "Обратная связь"},
                  {"fields", object{{"your-name", "Анна"},
                                    {"your-email", "buyer@example.test"},
                                    {"your-message", "Перезвоните"}}}};
}

// What a test control delivers: {order} for a shop, {fields, form_title} for a site form; a
// sample of each when not given.
std::variant<std::string, response> test_delivery_body(const object &body, const webhook_kind &kind) {
    if (kind.key == shop_webhooks.key) {
        const auto *order = body.if_contains("order");
        if (order && !order->is_object())
            return invalid_input("order");
        return boost::json::serialize(order ? order->as_object() : sample_order());
    }
    const auto *fields = body.if_contains("fields");
    if (!fields)
        return boost::json::serialize(sample_form());
    if (!fields->is_object())
        return invalid_input("fields");
    object form{{"fields", *fields}};
    if (const auto *title = body.if_contains("form_title"))
        form["form_title"] = *title;
    return boost::json::serialize(form);
}

// Signs and delivers a sample (or the given) order or form to the binding, as the shop would.
net::awaitable<response> deliver_for_tests(request_context &ctx, const webhook_kind &kind) {
    ZEV_READ_JSON_BODY(body);
    auto raw = test_delivery_body(body, kind);
    if (auto *refused = std::get_if<response>(&raw))
        co_return std::move(*refused);
    auto &app = ctx.app;
    const auto &binding_id = ctx.params.at("binding_id");
    const auto binding =
        app.db.read([&](store::connection &db) { return store::find_webhook_binding(db, binding_id); });
    if (!binding || binding->kind != kind.key || binding->disabled_at)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    co_return delivered(deliverer_of(kind)(app, *binding, std::get<std::string>(raw)));
}

void add_receiver_routes(app_context &app, const webhook_kind &kind) {
    const auto route = std::string(kind.route);
    app.routes.add(http::verb::post, "/hooks/" + route + "/:token", access::anyone,
                   [&kind](request_context &ctx) { return receive(ctx, kind); });
    app.routes.add(http::verb::post, "/__test/webhooks/" + route + "/:binding_id", access::test_mode,
                   [&kind](request_context &ctx) { return deliver_for_tests(ctx, kind); });
}

// The bank's callback is the stand-in's own business: it settles payments itself, and nobody
// outside may post to it.
net::awaitable<response> bank_callback(request_context &) {
    co_return error_response(http::status::not_found, "NOT_FOUND");
}

} // namespace

void add_webhook_receiver_routes(app_context &app) {
    add_receiver_routes(app, shop_webhooks);
    add_receiver_routes(app, form_webhooks);
    app.routes.add(http::verb::post, "/hooks/tochka", access::anyone, bank_callback);
    app.test_logs.emplace("webhook", [&app] { return app.journal.entries("webhook"); });
}

} // namespace zev::server::api
