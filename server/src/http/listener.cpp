/*
 * Accepts TCP connections and runs one coroutine for each, which reads requests, passes them to
 * handle_request and writes the answers until either side ends the connection. The accept loop
 * gives each socket to a handler; the plain one wraps it in a tcp_stream, and the same session
 * template also serves TLS streams. A request passes through header, body, handler and write
 * stages, and each network stage sets its own deadline on the lowest layer. Leaving the loop leads
 * to one common close, except for a WebSocket upgrade, which takes the stream away.
 */
#include "http/listener.h"

#include "http/app.h"
#include "http/pipeline.h"
#include "http/response.h"
#include "realtime/ws_entry.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/ssl.hpp>

#include <iostream>
#include <type_traits>

namespace zev::server {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

// A TLS peer that closes without a close_notify ends with stream_truncated; HTTP framing already
// tells whether a message was complete, so that is an ordinary end too.
bool is_expected_end(const beast::error_code &ec)
{
    return ec == http::error::end_of_stream || ec == net::error::operation_aborted || ec == beast::error::timeout ||
           ec == net::error::eof || ec == net::error::connection_reset || ec == http::error::partial_message ||
           ec == net::ssl::error::stream_truncated;
}

template <class Stream> net::awaitable<void> write_and_close(Stream &stream, response res)
{
    // Used after a framing error, when the position of the next request in the byte stream is
    // unknown, so the client is told not to reuse the connection. The callers then break out of
    // their loop.
    res.keep_alive(false);
    res.prepare_payload();
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    co_await http::async_write(stream, res, net::as_tuple(net::use_awaitable));
}

// A hung answer: hold the connection without a word until the client gives up (or five
// minutes pass), the way a stuck upstream looks to the client.
template <class Stream> net::awaitable<void> hang(Stream &stream)
{
    beast::get_lowest_layer(stream).expires_never();
    net::steady_timer timer(co_await net::this_coro::executor, std::chrono::minutes(5));
    std::array<char, 256> scratch{};
    // The read is there to notice the client leaving, though any bytes it sends end the wait too.
    // Because errors arrive in tuples and not as exceptions, operator|| counts a failed read as
    // finished and cancels the timer; a thrown error would leave it waiting for the other side.
    co_await (timer.async_wait(net::as_tuple(net::use_awaitable)) ||
              stream.async_read_some(net::buffer(scratch), net::as_tuple(net::use_awaitable)));
}

// A TLS peer is owed a close_notify; one that does not answer it within a few seconds is
// simply dropped.
template <class Stream> net::awaitable<void> close_connection(Stream &stream)
{
    auto &lowest = beast::get_lowest_layer(stream);
    // A plain tcp_stream has no async_shutdown, so this branch must be discarded at compile time
    // and not merely skipped at run time.
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
        lowest.expires_after(std::chrono::seconds(5));
        co_await stream.async_shutdown(net::as_tuple(net::use_awaitable));
    }
    beast::error_code ignored;
    lowest.socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest.socket().close(ignored);
}

net::awaitable<void> serve_plain(tcp::socket socket, app_context &app)
{
    // Not a coroutine itself: it moves the socket into the session's by-value parameter, which the
    // session's own frame then keeps alive.
    return run_http_session(beast::tcp_stream(std::move(socket)), app);
}

net::awaitable<void> accept_loop(tcp::acceptor acceptor, app_context &app, connection_handler serve)
{
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(net::as_tuple(net::use_awaitable));
        // Cancelling or closing the acceptor is the way out of this loop; other errors are
        // retried.
        if (ec == net::error::operation_aborted)
            co_return;
        if (ec)
            continue; // a failed accept (out of descriptors) must not end the listener
        // Fetched before the call below, because the order in which arguments are evaluated is
        // unspecified and the socket may already have been moved from.
        auto executor = socket.get_executor();
        net::co_spawn(executor, serve(std::move(socket), app),
                      [](std::exception_ptr e) {
                          // An exception that left this handler would come out of the io_context's
                          // run() and could end the thread, so a failed session is logged here and
                          // other connections go on.
                          if (!e)
                              return;
                          try {
                              std::rethrow_exception(e);
                          } catch (const std::exception &error) {
                              std::cerr << "session failed: " << error.what() << "\n";
                          }
                      });
    }
}

} // namespace

template <class Stream> net::awaitable<void> run_http_session(Stream stream, app_context &app)
{
    // Lives outside the loop because a read may take in bytes beyond the current message; a
    // pipelined next request starts from what is left here.
    beast::flat_buffer buffer;
    const auto &limits = app.config.limits;
    auto &lowest = beast::get_lowest_layer(stream);
    std::string remote;
    {
        beast::error_code ec;
        auto endpoint = lowest.socket().remote_endpoint(ec);
        if (!ec)
            remote = endpoint.address().to_string();
    }
    bool first = true;
    for (;;) {
        // A Beast parser handles a single message, so each request needs a new one, with its
        // limits set before reading starts.
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
        parser.body_limit(limits.max_raw_body_bytes);

        // A new connection must deliver its first header within header_timeout; later rounds use
        // idle_timeout, which covers both the quiet time between requests and the reading of the
        // next header.
        lowest.expires_after(first ? limits.header_timeout : limits.idle_timeout);
        first = false;
        auto [hec, hbytes] = co_await http::async_read_header(stream, buffer, parser, net::as_tuple(net::use_awaitable));
        if (hec == http::error::header_limit) {
            co_await write_and_close(stream, error_response(http::status::request_header_fields_too_large, "TOO_LARGE"));
            break;
        }
        // A declared Content-Length over the cap is refused before any of the body is read.
        if (hec == http::error::body_limit) {
            co_await write_and_close(stream, error_response(http::status::payload_too_large, "TOO_LARGE"));
            break;
        }
        if (hec) {
            if (!is_expected_end(hec) && hec != http::error::bad_version && hec != http::error::bad_method)
                std::clog << "read header: " << hec.message() << "\n";
            // A peer that has gone or timed out gets no answer. Malformed input gets a 400, and a
            // bad version or method gets it without a log line.
            if (!is_expected_end(hec))
                co_await write_and_close(stream, error_response(http::status::bad_request, "INVALID_INPUT"));
            break;
        }

        // The socket lives on the main listener only; on TLS an upgrade is an ordinary request.
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            if (websocket::is_upgrade(parser.get())) {
                const auto target = parser.get().target();
                const auto path = target.substr(0, target.find('?'));
                if (path == "/ws") {
                    stream.expires_never();
                    // The stream is moved away, so `lowest` and the close at the end must not be
                    // used after this; co_return skips both.
                    co_return co_await realtime::run_ws_session(std::move(stream), parser.release(), app);
                }
            }
        }

        lowest.expires_after(limits.body_timeout);
        // Continues with the same parser and buffer from where the header ended. This limit check
        // catches bodies that declare no length, such as chunked ones, once they grow past the
        // cap.
        auto [bec, bbytes] = co_await http::async_read(stream, buffer, parser, net::as_tuple(net::use_awaitable));
        if (bec == http::error::body_limit) {
            co_await write_and_close(stream, error_response(http::status::payload_too_large, "TOO_LARGE"));
            break;
        }
        if (bec) {
            if (!is_expected_end(bec))
                co_await write_and_close(stream, error_response(http::status::bad_request, "INVALID_INPUT"));
            break;
        }

        auto req = parser.release();
        lowest.expires_never();
        auto out = co_await handle_request(req, app, remote);
        if (out.next == outcome::action::drop)
            break;
        if (out.next == outcome::action::hang) {
            co_await hang(stream);
            break;
        }
        // handle_request has copied the client's keep-alive wish into the response, so this
        // decides whether another round follows.
        const bool keep_alive = out.res.keep_alive();
        lowest.expires_after(std::chrono::seconds(60));
        auto [wec, written] = co_await http::async_write(stream, out.res, net::as_tuple(net::use_awaitable));
        if (wec || !keep_alive)
            break;
    }
    co_await close_connection(stream);
}

// These match the extern template declarations in the header; a session over another stream type
// needs its own instantiation, since the template body is visible only here.
template net::awaitable<void> run_http_session(beast::tcp_stream, app_context &);
template net::awaitable<void> run_http_session(beast::ssl_stream<beast::tcp_stream>, app_context &);

// Open, bind and listen throw on failure, so a port already in use reaches the caller as an
// exception before any coroutine is started.
tcp::endpoint listen_on(app_context &app, const tcp::endpoint &wanted, connection_handler serve)
{
    tcp::acceptor acceptor(app.io);
    acceptor.open(wanted.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(wanted);
    acceptor.listen(net::socket_base::max_listen_connections);
    // Read before the acceptor is moved into the loop. If port 0 was wanted, this is where the
    // port picked by the system becomes known.
    const auto bound = acceptor.local_endpoint();
    net::co_spawn(app.io, accept_loop(std::move(acceptor), app, std::move(serve)), [](std::exception_ptr e) {
        if (e)
            std::rethrow_exception(e);
    });
    return bound;
}

tcp::endpoint start_listener(app_context &app)
{
    // make_address takes numeric addresses only and throws for a host name.
    const tcp::endpoint wanted(net::ip::make_address(app.config.listen_address), app.config.port);
    const auto bound = listen_on(app, wanted, serve_plain);
    app.set_bound_port(bound.port());
    return bound;
}

} // namespace zev::server
