#pragma once

// The seam between the HTTP listener and the WebSocket side. The listener hands every
// upgrade request on /ws to run_ws_session; install() runs once at start-up, before the
// listener accepts, and may add routes (for example its /__test/ws/ controls) to
// app.routes and create app.realtime.

#include "http/net.h"

namespace zev::server {
struct app_context;
}

namespace zev::server::realtime {

struct realtime_state;

void install(app_context &app);

// Takes over the connection after the upgrade request was read. The caller has checked
// nothing beyond "this is an upgrade on /ws": origin, version and limits are checked here.
net::awaitable<void> run_ws_session(beast::tcp_stream stream, request req, app_context &app);

} // namespace zev::server::realtime
