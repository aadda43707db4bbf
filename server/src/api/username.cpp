// Changing one's user name.
#include "api/account_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"

namespace zev::server::api {
namespace {

using boost::json::object;

net::awaitable<response> change_username(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto username_field = required_text(body, "username");
    if (auto *failure = std::get_if<response>(&username_field))
        co_return std::move(*failure);
    // From here on only the normalized name is compared, stored and sent back, so the answer may
    // differ from what the client typed.
    const auto username = normalize_username(std::get<std::string>(username_field));
    if (username.empty())
        co_return error_response(http::status::bad_request, "INVALID_USERNAME");
    const auto &user = ctx.user();
    // Sending one's current name again succeeds without a write; the lookup below would otherwise
    // find the caller's own row and answer 409.
    if (username == user.username)
        co_return json_response(http::status::ok, object{{"username", username}});
    // Lookup and update share one write transaction, so the name is checked right where it is
    // taken; false means it already has an owner and nothing was changed.
    const bool renamed = ctx.app.db.write([&](store::write_transaction &tx) {
        if (store::find_user_by_username(tx.db, username))
            return false;
        store::set_username(tx.db, user.id, username);
        return true;
    });
    if (!renamed)
        co_return error_response(http::status::conflict, "USERNAME_TAKEN");
    co_return json_response(http::status::ok, object{{"username", username}});
}

} // namespace

void add_username_routes(app_context &app) {
    app.routes.add(http::verb::patch, "/api/username", access::signed_in, change_username);
}

} // namespace zev::server::api
