// The service's health and what it asks of clients.
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/admin.h"

namespace zev::server::api {
namespace {

// Answers without reading the database, so a good answer shows that the process serves requests,
// not that its storage works.
net::awaitable<response> health(request_context &ctx) {
    co_return json_response(http::status::ok, boost::json::object{{"ok", true},
                                                                  {"service", "zev-standin"},
                                                                  {"version", service_version},
                                                                  {"time", ctx.app.now_ms()}});
}

net::awaitable<response> client_requirements(request_context &ctx) {
    const auto settings = ctx.app.settings();
    boost::json::object body;
    // An unset minimum and an empty one both become null, so clients find the key in each answer
    // and have one case for "no minimum".
    if (settings.min_client_version && !settings.min_client_version->empty())
        body["min_version"] = *settings.min_client_version;
    else
        body["min_version"] = nullptr;
    body["update_url"] = ctx.app.update_url();
    body["open_registration"] = settings.open_registration;
    co_return json_response(http::status::ok, body);
}

// The platform the client runs on, kept per user: the release changelog's "android" audience.
net::awaitable<response> report_platform(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *platform = body.if_contains("platform");
    if (!platform || !platform->is_string())
        co_return invalid_input("platform");
    // The view points into `body`, which lives in this coroutine until the write below has
    // finished.
    const std::string_view name = platform->as_string();
    // The match is exact, so "Android" is refused. A new platform has to be added here before its
    // clients can report it.
    if (name != "desktop" && name != "ios" && name != "android" && name != "web")
        co_return invalid_input("platform");
    auto &app = ctx.app;
    app.db.write([&](store::write_transaction &tx) {
        store::set_client_platform(tx.db, ctx.user().id, name, app.now_ms());
    });
    co_return json_response(http::status::ok, boost::json::object{{"ok", true}});
}

} // namespace

// Health and requirements are open to anyone, so a client can ask before it signs in; the platform
// report needs a user to store it under.
void add_client_routes(app_context &app) {
    app.routes.add(http::verb::get, "/health", access::anyone, health);
    app.routes.add(http::verb::get, "/api/client/requirements", access::anyone, client_requirements);
    app.routes.add(http::verb::post, "/api/client/platform", access::signed_in, report_platform);

    // The log holds `app` by reference and queries the table on each call, so it shows the rows as
    // they are then.
    app.test_logs.emplace("platform", [&app] {
        boost::json::array entries;
        for (const auto &row : app.db.read([](store::connection &db) { return store::client_platforms(db); }))
            entries.push_back(boost::json::object{
                {"user_id", row.user_id}, {"platform", row.platform}, {"reported_at", row.reported_at}});
        return entries;
    });
}

} // namespace zev::server::api
