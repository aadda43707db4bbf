#include "http/listener.h"

#include "http/app.h"
#include "http/pipeline.h"
#include "http/response.h"
#include "realtime/ws_entry.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <iostream>

namespace zev::server {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

bool is_expected_end(const beast::error_code &ec)
{
    return ec == http::error::end_of_stream || ec == net::error::operation_aborted || ec == beast::error::timeout ||
           ec == net::error::eof || ec == net::error::connection_reset || ec == http::error::partial_message;
}

net::awaitable<void> write_and_close(beast::tcp_stream &stream, response res)
{
    res.keep_alive(false);
    res.prepare_payload();
    stream.expires_after(std::chrono::seconds(10));
    co_await http::async_write(stream, res, net::as_tuple(net::use_awaitable));
}

// A hung answer: hold the connection without a word until the client gives up (or five
// minutes pass), the way a stuck upstream looks to the client.
net::awaitable<void> hang(beast::tcp_stream &stream)
{
    stream.expires_never();
    net::steady_timer timer(co_await net::this_coro::executor, std::chrono::minutes(5));
    std::array<char, 256> scratch{};
    auto &socket = stream.socket();
    co_await (timer.async_wait(net::as_tuple(net::use_awaitable)) ||
              socket.async_read_some(net::buffer(scratch), net::as_tuple(net::use_awaitable)));
}

net::awaitable<void> accept_loop(tcp::acceptor acceptor, app_context &app)
{
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(net::as_tuple(net::use_awaitable));
        if (ec == net::error::operation_aborted)
            co_return;
        if (ec)
            continue; // a failed accept (out of descriptors) must not end the listener
        auto executor = socket.get_executor();
        net::co_spawn(executor, run_http_session(beast::tcp_stream(std::move(socket)), app),
                      [](std::exception_ptr e) {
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

net::awaitable<void> run_http_session(beast::tcp_stream stream, app_context &app)
{
    beast::flat_buffer buffer;
    const auto &limits = app.config.limits;
    std::string remote;
    {
        beast::error_code ec;
        auto endpoint = stream.socket().remote_endpoint(ec);
        if (!ec)
            remote = endpoint.address().to_string();
    }
    bool first = true;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
        parser.body_limit(limits.max_raw_body_bytes);

        stream.expires_after(first ? limits.header_timeout : limits.idle_timeout);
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
            if (!is_expected_end(hec))
                co_await write_and_close(stream, error_response(http::status::bad_request, "INVALID_INPUT"));
            break;
        }

        if (websocket::is_upgrade(parser.get())) {
            const auto target = parser.get().target();
            const auto path = target.substr(0, target.find('?'));
            if (path == "/ws") {
                stream.expires_never();
                co_return co_await realtime::run_ws_session(std::move(stream), parser.release(), app);
            }
        }

        stream.expires_after(limits.body_timeout);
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
        stream.expires_never();
        auto out = co_await handle_request(req, app, remote);
        if (out.next == outcome::action::drop)
            break;
        if (out.next == outcome::action::hang) {
            co_await hang(stream);
            break;
        }
        const bool keep_alive = out.res.keep_alive();
        stream.expires_after(std::chrono::seconds(60));
        auto [wec, written] = co_await http::async_write(stream, out.res, net::as_tuple(net::use_awaitable));
        if (wec || !keep_alive)
            break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
}

tcp::endpoint start_listener(app_context &app)
{
    tcp::acceptor acceptor(app.io);
    const tcp::endpoint wanted(net::ip::make_address(app.config.listen_address), app.config.port);
    acceptor.open(wanted.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(wanted);
    acceptor.listen(net::socket_base::max_listen_connections);
    const auto bound = acceptor.local_endpoint();
    app.set_bound_port(bound.port());
    net::co_spawn(app.io, accept_loop(std::move(acceptor), app), [](std::exception_ptr e) {
        if (e)
            std::rethrow_exception(e);
    });
    return bound;
}

} // namespace zev::server
