#pragma once

#include "http/net.h"

#include <boost/beast/ssl/ssl_stream.hpp>

#include <functional>

namespace zev::server {

struct app_context;

// What a listener does with each accepted connection.
using connection_handler = std::function<net::awaitable<void>(tcp::socket, app_context &)>;

// Binds `wanted` (port 0 picks a free one) and returns the bound endpoint; the accept loop runs
// as a coroutine on the acceptor's executor and hands every connection to `serve`.
tcp::endpoint listen_on(app_context &app, const tcp::endpoint &wanted, connection_handler serve);

// Binds the main listener (plain HTTP and the WebSocket) from the config.
tcp::endpoint start_listener(app_context &app);

// One connection's requests, answered by the router, over plain TCP or TLS alike.
template <class Stream> net::awaitable<void> run_http_session(Stream stream, app_context &app);
extern template net::awaitable<void> run_http_session(beast::tcp_stream, app_context &);
extern template net::awaitable<void> run_http_session(beast::ssl_stream<beast::tcp_stream>, app_context &);

} // namespace zev::server
