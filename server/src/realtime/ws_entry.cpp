#include "realtime/ws_entry.h"

#include "http/app.h"

namespace zev::server::realtime {

struct realtime_state {};

void install(app_context &app) { app.realtime = std::make_shared<realtime_state>(); }

net::awaitable<void> run_ws_session(beast::tcp_stream stream, request req, app_context &)
{
    // No real-time channel yet: refuse the upgrade plainly.
    response res{http::status::service_unavailable, req.version()};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    res.body() = R"({"error":"UNAVAILABLE"})";
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, net::as_tuple(net::use_awaitable));
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

} // namespace zev::server::realtime
