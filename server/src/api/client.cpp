// The service's health and what it asks of clients.
#include "api/routes.h"
#include "http/app.h"
#include "http/response.h"

namespace zev::server::api {
namespace {

net::awaitable<response> health(request_context &ctx) {
    co_return json_response(http::status::ok, boost::json::object{{"ok", true},
                                                                  {"service", "zev-standin"},
                                                                  {"version", service_version},
                                                                  {"time", ctx.app.now_ms()}});
}

net::awaitable<response> client_requirements(request_context &ctx) {
    const auto settings = ctx.app.settings();
    boost::json::object body;
    if (settings.min_client_version && !settings.min_client_version->empty())
        body["min_version"] = *settings.min_client_version;
    else
        body["min_version"] = nullptr;
    body["update_url"] = ctx.app.update_url();
    body["open_registration"] = settings.open_registration;
    co_return json_response(http::status::ok, body);
}

} // namespace

void add_client_routes(app_context &app) {
    app.routes.add(http::verb::get, "/health", access::anyone, health);
    app.routes.add(http::verb::get, "/api/client/requirements", access::anyone, client_requirements);
}

} // namespace zev::server::api
