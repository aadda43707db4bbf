#pragma once

#include "http/net.h"

#include <boost/beast/ssl/ssl_stream.hpp>
#include <functional>

namespace zev::server {

struct app_context;

// What a listener does with each accepted connection. It runs on a strand of its own: its
// coroutine never runs on two threads at once, while connections run side by side on all of
// the io_context's threads.
using connection_handler = std::function<net::awaitable<void>(tcp::socket, app_context &)>;

// Binds `wanted` (port 0 picks a free one) and returns the bound endpoint; the accept loop runs
// as a coroutine on the acceptor's executor and hands every connection to `serve`, up to the
// connection cap (one more is answered 503). A port in use is a startup_error that says who
// holds it.
tcp::endpoint listen_on(app_context &app, const tcp::endpoint &wanted, connection_handler serve);

// Binds the main listener (plain HTTP and the WebSocket) from the config.
tcp::endpoint start_listener(app_context &app);

// One connection's requests, answered by the router, over plain TCP or TLS alike.
template <class Stream> net::awaitable<void> run_http_session(Stream stream, app_context &app);
extern template net::awaitable<void> run_http_session(beast::tcp_stream, app_context &);
extern template net::awaitable<void> run_http_session(beast::ssl_stream<beast::tcp_stream>, app_context &);

} // namespace zev::server
