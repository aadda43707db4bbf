/*
 * Runs the service inside the test process and drives it over real loopback sockets. The service
 * owns an io_context run by one background thread, while HTTP calls and the WebSocket client block
 * on the test's own thread. Tests therefore touch service state through on_service_thread, which
 * hands work across and waits. A typical test seeds a user over HTTP, opens a client on the chosen
 * port, and logs in with the returned id and token.
 */
#include "ws_client.h"

#include "api/routes.h"
#include "http/listener.h"
#include "realtime/frames.h"

#include <future>
#include <random>

namespace zev::server::testing {

running_service::running_service()
{
    dir_ = std::filesystem::temp_directory_path() /
           ("zev-realtime-test-" + std::to_string(std::random_device{}()) + std::to_string(::getpid()));
    server_config config;
    config.data_dir = dir_;
    // Port 0 lets the system pick a free port; the real number is read back from the listener
    // below.
    config.port = 0;
    config.test_mode = true;
    config.log_requests = false;
    app_ = std::make_unique<app_context>(std::move(config), io_.get_executor());
    add_all_routes(*app_);
    port_ = start_listener(*app_).port();
    // Started last, so routes and listener are in place before any handler runs.
    thread_ = std::thread([this] { io_.run(); });
}

// The thread is joined before the app is destroyed, so no handler can still be using it. The
// directory goes last, and its errors are swallowed because a destructor must not throw.
running_service::~running_service()
{
    io_.stop();
    thread_.join();
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Capturing by reference works because the caller blocks until the promise is set. Calling this
// from the service thread itself would deadlock.
void running_service::on_service_thread(const std::function<void()> &fn)
{
    std::promise<void> done;
    net::post(io_, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

boost::json::value running_service::request(http::verb method, const std::string &target,
                                            const boost::json::value &body, unsigned *status)
{
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (method != http::verb::get) {
        req.set(http::field::content_type, "application/json");
        // A null body is sent as {}, so a POST without arguments still carries valid JSON.
        req.body() = boost::json::serialize(body.is_null() ? boost::json::value(boost::json::object{}) : body);
        req.prepare_payload();
    }
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    if (status)
        *status = res.result_int();
    boost::system::error_code ec;
    auto parsed = boost::json::parse(res.body(), ec);
    // A reply that is not JSON, such as an empty body, comes back as null.
    return ec ? boost::json::value(nullptr) : parsed;
}

running_service::user running_service::seed_user(const std::string &name)
{
    auto answer = post("/__test/seed",
                       boost::json::object{{"users", boost::json::array{boost::json::object{
                                                         {"username", name}, {"email", name + "@example.test"}}}}});
    // The status is not looked at here; an answer without users makes at() throw and fails the
    // test.
    const auto &u = answer.at("users").as_array().at(0).as_object();
    return {std::string(u.at("user_id").as_string()), std::string(u.at("token").as_string())};
}

ws_client::ws_client(std::uint16_t port, const std::string &target, const std::string &origin) : ws_(io_)
{
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    if (!origin.empty()) {
        // The header must be set before the handshake, which is when the decorator runs.
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type &req) { req.set(http::field::origin, origin); }));
    }
    ws_.handshake("127.0.0.1:" + std::to_string(port), target);
}

ws_client::~ws_client()
{
    // Drops the TCP connection without a close handshake, so the server sees an abrupt end.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

void ws_client::send_frame(const std::string &type, const boost::json::object &payload, const std::string &id)
{
    ws_.text(true);
    ws_.write(net::buffer(realtime::serialize_frame(type, payload, id.empty() ? realtime::new_uuid_v4() : id, 1000)));
}

void ws_client::send_raw(const std::string &text, bool binary)
{
    ws_.binary(binary);
    ws_.write(net::buffer(text));
    // Back to text, so a binary message does not change the mode of later writes.
    ws_.text(true);
}

std::optional<received> ws_client::next(std::chrono::milliseconds timeout)
{
    beast::get_lowest_layer(ws_).expires_after(timeout);
    beast::error_code ec;
    ws_.read(buffer_, ec);
    if (ec == websocket::error::closed)
        return std::nullopt;
    if (ec)
        throw beast::system_error(ec);
    auto text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    return received{boost::json::parse(text).as_object()};
}

received ws_client::expect(const std::string &type)
{
    for (;;) {
        auto frame = next();
        if (!frame)
            throw std::runtime_error("closed while waiting for " + type);
        if (frame->type() == type)
            return *frame;
    }
}

std::uint16_t ws_client::expect_close()
{
    for (;;) {
        auto frame = next();
        if (!frame)
            return ws_.reason().code;
    }
}

received ws_client::login(const std::string &user_id, const std::string &token, boost::json::object extra)
{
    const auto challenge = expect("auth.challenge");
    last_nonce = std::string(challenge.payload().at("nonce").as_string());
    boost::json::object answer{{"user_id", user_id}, {"access_token", token}};
    // Extra members win over the defaults: passing access_token here replaces the token argument.
    for (auto &[k, v] : extra)
        answer[k] = v;
    send_frame("auth.response", answer);
    return expect("auth.ok");
}

} // namespace zev::server::testing
