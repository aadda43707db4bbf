/*
 * Decides whether an upgrade request becomes a WebSocket session. Requests refused for a
 * maintenance window or a foreign origin get a plain HTTP error before any upgrade. The rest are
 * counted against their remote address, wrapped in a WebSocket stream and handed to a ws_session,
 * which gives the count back on login or at its end. The shared realtime state is read and changed
 * under its mutex.
 */
#include "realtime/ws_entry.h"

#include "app/app_context.h"
#include "http/cors.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "realtime/test_controls.h"
#include "realtime/ws_session.h"

#include <boost/url.hpp>

namespace zev::server::realtime {
namespace {

constexpr std::size_t max_message_bytes = 1024 * 1024;
// Checked after counting the new socket, so 64 may wait for login at once and the 65th is closed.
constexpr int max_unauthenticated_per_address = 64;

net::awaitable<void> refuse_upgrade(beast::tcp_stream &stream, const request &req, http::status status,
                                    std::string_view code) {
    auto res = error_response(status, code);
    res.version(req.version());
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, net::as_tuple(net::use_awaitable));
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

// For "/ws?cv=4.2.18" this gives "4.2.18". A bare "cv" counts as missing, while "cv=" gives an
// empty string; the session treats both as no version.
std::optional<std::string> client_version_of(const request &req) {
    const auto target = std::string_view(req.target().data(), req.target().size());
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed)
        return std::nullopt;
    const auto params = parsed->params();
    const auto it = params.find("cv");
    if (it == params.end() || !(*it).has_value)
        return std::nullopt;
    return std::string((*it).value);
}

// Compares whole strings, port included, and accepts either scheme. A request without Host matches
// nothing.
bool same_origin(const request &req, std::string_view origin) {
    const auto host = req[http::field::host];
    return !host.empty() &&
           (origin == "http://" + std::string(host) || origin == "https://" + std::string(host));
}

} // namespace

void install(app_context &app) {
    app.realtime = std::make_shared<realtime_state>();
    add_realtime_test_routes(app);
}

net::awaitable<void> run_ws_session(beast::tcp_stream stream, request req, app_context &app) {
    auto &state = state_of(app);
    const auto refusing = [&] {
        std::lock_guard lock(state.mutex);
        return std::chrono::steady_clock::now() < state.refuse_until;
    };
    if (refusing()) {
        co_await refuse_upgrade(stream, req, http::status::service_unavailable, "UNAVAILABLE");
        co_return;
    }
    // The desktop host's web view sends "Origin: null" on WebSocket handshakes from its custom
    // scheme. Accepting it costs no safety here: the socket grants nothing until auth.response
    // carries a valid token, and no cookie or other ambient credential rides on the upgrade.
    const auto origin = req[http::field::origin];
    if (!origin.empty() && origin != "null" && !origin_allowed(app.config, origin) &&
        !same_origin(req, origin)) {
        co_await refuse_upgrade(stream, req, http::status::forbidden, "FORBIDDEN");
        co_return;
    }

    // Read now because the stream is moved into the WebSocket below.
    std::string remote;
    {
        beast::error_code ec;
        const auto endpoint = stream.socket().remote_endpoint(ec);
        if (!ec)
            remote = endpoint.address().to_string();
    }
    bool over_limit = false;
    {
        std::lock_guard lock(state.mutex);
        // From here the count must be given back once, which ws_session does in complete_login or
        // end, also when the accept fails.
        over_limit = ++state.unauthenticated_by_address[remote] > max_unauthenticated_per_address;
    }

    websocket::stream<beast::tcp_stream> ws(std::move(stream));
    ws.read_message_max(max_message_bytes);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    // Silence is judged by the session itself, which says why it closes (1001 "idle_timeout").
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);

    auto session = std::make_shared<ws_session>(std::move(ws), app, remote, client_version_of(req));
    if (!co_await session->accept(req))
        co_return;
    // The upgrade is completed first so that the client can receive a WebSocket close code. The
    // close waits in the queue until run starts the writer, and run then sends no challenge.
    if (over_limit)
        session->close(4000, "too_many_sockets");
    co_await session->run();
}

} // namespace zev::server::realtime
