#pragma once

#include "http/net.h"

namespace zev::server {

struct app_context;

// Binds the main listener (port 0 picks a free one) and returns the bound endpoint; the
// accept loop runs as a coroutine on the acceptor's executor.
tcp::endpoint start_listener(app_context &app);

net::awaitable<void> run_http_session(beast::tcp_stream stream, app_context &app);

} // namespace zev::server
