// The one vault PIN of a user: set once, verified, changed only with the old one. It locks the
// interface, so the service keeps it sound: hashed with Argon2id, and wrong PINs throttled
// because five digits are quickly guessed.
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/vaults.h"

#include <algorithm>
#include <chrono>

namespace zev::server::api {
namespace {

using boost::json::object;

bool is_pin(const std::string &pin) {
    return pin.size() == 5 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The PIN under `key`: the text when it is five digits, else the 400 answer.
std::variant<std::string, response> read_pin(const object &body, std::string_view key) {
    const auto *value = body.if_contains(key);
    if (value && !value->is_string())
        return invalid_input(key);
    if (!value || !is_pin(std::string(value->as_string())))
        return error_response(http::status::bad_request, "INVALID_PIN_FORMAT");
    return std::string(value->as_string());
}

auth::failure_throttle::clock::time_point now_of(const app_context &app) {
    return auth::failure_throttle::clock::time_point{std::chrono::milliseconds{app.now_ms()}};
}

std::optional<std::string> stored_hash(app_context &app, const std::string &user_id) {
    return app.db.read([&](store::connection &db) { return store::vault_pin_hash(db, user_id); });
}

// Checks `pin` against the user's PIN under the throttle: true or false, or the 429 answer while
// the user is locked out. No PIN set compares false.
net::awaitable<std::variant<bool, response>> check_pin(app_context &app, const std::string &user_id,
                                                       const std::string &pin) {
    if (app.pin_throttle.locked_for(user_id, now_of(app)))
        co_return rate_limited_response();
    const auto hash = stored_hash(app, user_id);
    const bool valid = hash && co_await app.verify_password(*hash, pin);
    if (valid)
        app.pin_throttle.record_success(user_id);
    else if (hash)
        app.pin_throttle.record_failure(user_id, now_of(app));
    co_return valid;
}

net::awaitable<response> pin_status(request_context &ctx) {
    const bool has_pin = stored_hash(ctx.app, ctx.user().id).has_value();
    co_return json_response(http::status::ok, object{{"has_pin", has_pin}});
}

net::awaitable<response> set_pin(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto pin = read_pin(body, "pin");
    if (auto *refused = std::get_if<response>(&pin))
        co_return std::move(*refused);
    auto &app = ctx.app;
    const auto &user_id = ctx.user().id;
    if (stored_hash(app, user_id))
        co_return error_response(http::status::conflict, "PIN_ALREADY_SET", "Пин-код уже задан");
    const auto hash = co_await app.hash_password(std::get<std::string>(pin));
    if (!hash)
        co_return error_response(http::status::internal_server_error, "INTERNAL");
    const bool stored =
        app.db.write([&](store::write_transaction &tx) { return store::insert_vault_pin(tx.db, user_id, *hash, app.now_ms()); });
    if (!stored)
        co_return error_response(http::status::conflict, "PIN_ALREADY_SET", "Пин-код уже задан");
    co_return ok_response();
}

net::awaitable<response> verify_pin(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *value = body.if_contains("pin");
    if (!value || !value->is_string())
        co_return invalid_input("pin");
    const std::string pin(value->as_string());
    // A malformed PIN can never match: no hash is spent on it and it counts as no guess.
    if (!is_pin(pin))
        co_return json_response(http::status::ok, object{{"valid", false}});
    auto checked = co_await check_pin(ctx.app, ctx.user().id, pin);
    if (auto *refused = std::get_if<response>(&checked))
        co_return std::move(*refused);
    co_return json_response(http::status::ok, object{{"valid", std::get<bool>(checked)}});
}

net::awaitable<response> change_pin(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto old_pin = read_pin(body, "old_pin");
    if (auto *refused = std::get_if<response>(&old_pin))
        co_return std::move(*refused);
    auto new_pin = read_pin(body, "new_pin");
    if (auto *refused = std::get_if<response>(&new_pin))
        co_return std::move(*refused);
    auto &app = ctx.app;
    const auto &user_id = ctx.user().id;
    auto checked = co_await check_pin(app, user_id, std::get<std::string>(old_pin));
    if (auto *refused = std::get_if<response>(&checked))
        co_return std::move(*refused);
    if (!std::get<bool>(checked))
        co_return error_response(http::status::forbidden, "INVALID_PIN", "Неверный пин-код");
    const auto hash = co_await app.hash_password(std::get<std::string>(new_pin));
    if (!hash)
        co_return error_response(http::status::internal_server_error, "INTERNAL");
    app.db.write([&](store::write_transaction &tx) { store::replace_vault_pin(tx.db, user_id, *hash, app.now_ms()); });
    co_return ok_response();
}

} // namespace

void add_vault_pin_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/vault-pin", access::signed_in, pin_status);
    app.routes.add(http::verb::post, "/api/vault-pin", access::signed_in, set_pin);
    app.routes.add(http::verb::put, "/api/vault-pin", access::signed_in, change_pin);
    app.routes.add(http::verb::post, "/api/vault-pin/verify", access::signed_in, verify_pin);
}

} // namespace zev::server::api
