#include "service/listener.h"

#include "app/app_context.h"
#include "http/io_threads.h"
#include "http/port_holder.h"
#include "http/response.h"
#include "realtime/ws_entry.h"
#include "service/pipeline.h"
#include "startup_error.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/ssl.hpp>
#include <iostream>
#include <sys/resource.h>
#include <type_traits>

namespace zev::server {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

// A TLS peer that closes without a close_notify ends with stream_truncated; HTTP framing already
// tells whether a message was complete, so that is an ordinary end too.
bool is_expected_end(const beast::error_code &ec) {
    return ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
           ec == beast::error::timeout || ec == net::error::eof || ec == net::error::connection_reset ||
           ec == http::error::partial_message || ec == net::ssl::error::stream_truncated;
}

template <class Stream> net::awaitable<void> write_and_close(Stream &stream, response res) {
    res.keep_alive(false);
    res.prepare_payload();
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    co_await http::async_write(stream, res, net::as_tuple(net::use_awaitable));
}

// A hung answer: hold the connection without a word until the client gives up (or five
// minutes pass), the way a stuck upstream looks to the client.
template <class Stream> net::awaitable<void> hang(Stream &stream) {
    beast::get_lowest_layer(stream).expires_never();
    net::steady_timer timer(co_await net::this_coro::executor, std::chrono::minutes(5));
    std::array<char, 256> scratch{};
    co_await (timer.async_wait(net::as_tuple(net::use_awaitable)) ||
              stream.async_read_some(net::buffer(scratch), net::as_tuple(net::use_awaitable)));
}

// A TLS peer is owed a close_notify; one that does not answer it within a few seconds is
// simply dropped.
template <class Stream> net::awaitable<void> close_connection(Stream &stream) {
    auto &lowest = beast::get_lowest_layer(stream);
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
        lowest.expires_after(std::chrono::seconds(5));
        co_await stream.async_shutdown(net::as_tuple(net::use_awaitable));
    }
    beast::error_code ignored;
    lowest.socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest.socket().close(ignored);
}

net::awaitable<void> serve_plain(tcp::socket socket, app_context &app) {
    return run_http_session(beast::tcp_stream(std::move(socket)), app);
}

// Descriptors kept free for what the service opens itself: database files, keys, logs.
constexpr rlim_t reserved_descriptors = 64;
constexpr std::size_t default_connection_cap = 4096;
constexpr auto first_accept_pause = std::chrono::milliseconds(50);
constexpr auto longest_accept_pause = std::chrono::seconds(1);

// The open connections of one listener, counted for the cap.
struct connection_count {
    std::atomic<std::size_t> open{0};
    std::size_t cap = 0;
};

// One open connection's place under the cap, given back when the connection ends.
class connection_slot {
  public:
    explicit connection_slot(std::shared_ptr<connection_count> count) : count_(std::move(count)) {
        ++count_->open;
    }
    connection_slot(connection_slot &&other) noexcept : count_(std::move(other.count_)) {}
    connection_slot(const connection_slot &) = delete;
    connection_slot &operator=(const connection_slot &) = delete;
    ~connection_slot() {
        if (count_)
            --count_->open;
    }

  private:
    std::shared_ptr<connection_count> count_;
};

// A cap the descriptor limit can honour, so running out of descriptors stays the exception.
std::size_t connection_cap(const std::optional<std::size_t> &configured) {
    if (configured)
        return *configured;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return default_connection_cap;
    const auto room = limit.rlim_cur > 2 * reserved_descriptors ? limit.rlim_cur - reserved_descriptors
                                                                : limit.rlim_cur / 2;
    return std::min<std::size_t>(default_connection_cap, static_cast<std::size_t>(room));
}

// Failures of accept() that say the process or machine is out of something, not that one
// connection went wrong: accepting again at once would fail again at once, at full speed.
bool is_resource_shortage(const beast::error_code &ec) {
    return ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
           ec == net::error::no_memory || ec.value() == ENFILE;
}

// Before any handshake: on the TLS listener the client cannot read this answer and sees only the
// close, which is all a cap can offer there.
net::awaitable<void> refuse_over_cap(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    auto res = error_response(http::status::service_unavailable, "UNAVAILABLE",
                              "Сервер перегружен, попробуйте позже");
    res.set(http::field::retry_after, "1");
    co_await write_and_close(stream, std::move(res));
    co_await close_connection(stream);
}

// The slot is held for as long as the connection runs.
net::awaitable<void> serve_counted(tcp::socket socket, app_context &app,
                                   std::shared_ptr<connection_handler> serve,
                                   [[maybe_unused]] connection_slot slot) {
    co_await (*serve)(std::move(socket), app);
}

// A connection's coroutines (a WebSocket's reader, writer and timers) must take turns, whichever
// thread queues work for them: they run on a strand. A context that one thread runs is one
// already (an implicit strand); an explicit strand there would only bounce every completion
// through the queue once more. On a context that several threads run, each connection gets a
// strand of its own.
net::any_io_executor connection_executor(app_context &app) {
    if (app.connection_threads)
        return app.connection_threads->next().get_executor();
    return net::make_strand(app.io);
}

void report_session_failure(std::exception_ptr e) {
    if (!e)
        return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &error) {
        std::cerr << "session failed: " << error.what() << "\n";
    }
}

net::awaitable<void> accept_loop(tcp::acceptor acceptor, app_context &app,
                                 std::shared_ptr<connection_handler> serve,
                                 std::shared_ptr<connection_count> count) {
    auto pause = first_accept_pause;
    net::steady_timer backoff(acceptor.get_executor());
    for (;;) {
        auto [ec, socket] =
            co_await acceptor.async_accept(connection_executor(app), net::as_tuple(net::use_awaitable));
        if (ec == net::error::operation_aborted)
            co_return;
        if (ec && is_resource_shortage(ec)) {
            if (pause == first_accept_pause)
                std::cerr << "accept: " << ec.message() << "; pausing new connections\n";
            backoff.expires_after(pause);
            co_await backoff.async_wait(net::as_tuple(net::use_awaitable));
            pause = std::min<std::chrono::milliseconds>(pause * 2, longest_accept_pause);
            continue;
        }
        if (ec)
            continue; // this one connection failed (reset before it was taken)
        pause = first_accept_pause;
        // Answers go out in one write each; waiting to merge them with a next one only adds delay.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto executor = socket.get_executor();
        if (count->open.load() >= count->cap) {
            net::co_spawn(executor, refuse_over_cap(std::move(socket)), report_session_failure);
            continue;
        }
        net::co_spawn(executor, serve_counted(std::move(socket), app, serve, connection_slot(count)),
                      report_session_failure);
    }
}

} // namespace

template <class Stream> net::awaitable<void> run_http_session(Stream stream, app_context &app) {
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
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
        parser.body_limit(limits.max_raw_body_bytes);

        lowest.expires_after(first ? limits.header_timeout : limits.idle_timeout);
        first = false;
        auto [hec, hbytes] =
            co_await http::async_read_header(stream, buffer, parser, net::as_tuple(net::use_awaitable));
        if (hec == http::error::header_limit) {
            co_await write_and_close(
                stream, error_response(http::status::request_header_fields_too_large, "TOO_LARGE"));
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

        // The socket lives on the main listener only; on TLS an upgrade is an ordinary request.
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            if (websocket::is_upgrade(parser.get())) {
                const auto target = parser.get().target();
                const auto path = target.substr(0, target.find('?'));
                if (path == "/ws") {
                    stream.expires_never();
                    co_return co_await realtime::run_ws_session(std::move(stream), parser.release(), app);
                }
            }
        }

        lowest.expires_after(limits.body_timeout);
        auto [bec, bbytes] =
            co_await http::async_read(stream, buffer, parser, net::as_tuple(net::use_awaitable));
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
        const bool keep_alive = out.res.keep_alive();
        lowest.expires_after(std::chrono::seconds(60));
        auto [wec, written] = co_await http::async_write(stream, out.res, net::as_tuple(net::use_awaitable));
        if (wec || !keep_alive)
            break;
    }
    co_await close_connection(stream);
}

template net::awaitable<void> run_http_session(beast::tcp_stream, app_context &);
template net::awaitable<void> run_http_session(beast::ssl_stream<beast::tcp_stream>, app_context &);

tcp::endpoint listen_on(app_context &app, const tcp::endpoint &wanted, connection_handler serve) {
    tcp::acceptor acceptor(app.io);
    acceptor.open(wanted.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    beast::error_code ec;
    acceptor.bind(wanted, ec);
    const auto where = wanted.address().to_string() + ":" + std::to_string(wanted.port());
    if (ec == net::error::address_in_use)
        throw startup_error("zev-server: " + where + " is already in use by " +
                            describe_port_holder(wanted.port()) +
                            ". Stop that program, or start this service on another port with --port PORT.");
    if (ec)
        throw startup_error("zev-server: cannot listen on " + where + ": " + ec.message());
    acceptor.listen(net::socket_base::max_listen_connections);
    const auto bound = acceptor.local_endpoint();
    auto count = std::make_shared<connection_count>();
    count->cap = connection_cap(app.config.max_connections);
    net::co_spawn(app.io,
                  accept_loop(std::move(acceptor), app,
                              std::make_shared<connection_handler>(std::move(serve)), std::move(count)),
                  [](std::exception_ptr e) {
                      if (e)
                          std::rethrow_exception(e);
                  });
    return bound;
}

tcp::endpoint start_listener(app_context &app) {
    const tcp::endpoint wanted(net::ip::make_address(app.config.listen_address), app.config.port);
    const auto bound = listen_on(app, wanted, serve_plain);
    app.set_bound_port(bound.port());
    return bound;
}

} // namespace zev::server
