/*
 * Drives one WebSocket connection with blocking calls on the test's own thread. Every read goes
 * through next(), which takes one frame off the socket; the other readers loop over it until a
 * given type, a pong or the close arrives. A frame that a loop passes over is gone for later
 * checks, so the order of calls in a test matters.
 */
#include "ws_client.h"

#include "auth/keys.h"
#include "realtime/frames.h"

namespace zev::server::testing {

ws_client::ws_client(std::uint16_t port, const std::string &target, const std::string &origin) : ws_(io_) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    if (!origin.empty()) {
        // The decorator edits the upgrade request, so it has to be in place before handshake()
        // sends it.
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type &req) { req.set(http::field::origin, origin); }));
    }
    ws_.handshake("127.0.0.1:" + std::to_string(port), target);
}

ws_client::~ws_client() {
    // Drops the socket with no closing handshake; the error code form keeps a failed close from
    // throwing out of the destructor.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

void ws_client::send_frame(const std::string &type, const boost::json::object &payload,
                           const std::string &id) {
    ws_.text(true);
    ws_.write(net::buffer(
        realtime::serialize_frame(type, payload, id.empty() ? auth::random_uuid_v4() : id, 1000)));
}

void ws_client::send_raw(const std::string &text, bool binary) {
    ws_.binary(binary);
    ws_.write(net::buffer(text));
    // The mode stays on the stream for later writes, so text is put back after a binary message.
    ws_.text(true);
}

std::optional<received> ws_client::next(std::chrono::milliseconds timeout) {
    beast::get_lowest_layer(ws_).expires_after(timeout);
    beast::error_code ec;
    ws_.read(buffer_, ec);
    // Only a WebSocket close counts as an orderly end; other read errors are thrown.
    if (ec == websocket::error::closed)
        return std::nullopt;
    if (ec)
        throw beast::system_error(ec);
    auto text = beast::buffers_to_string(buffer_.data());
    // read() appends to the buffer, so without this the next parse would see two messages run
    // together.
    buffer_.consume(buffer_.size());
    return received{boost::json::parse(text).as_object()};
}

received ws_client::expect(const std::string &type) {
    for (;;) {
        auto frame = next();
        if (!frame)
            throw std::runtime_error("closed while waiting for " + type);
        if (frame->type() == type)
            return *frame;
    }
}

std::vector<received> ws_client::frames_before_pong() {
    send_frame("sys.ping", {{"nonce", "before-pong"}});
    std::vector<received> frames;
    for (;;) {
        auto frame = next();
        if (!frame || frame->type() == "sys.pong")
            return frames;
        frames.push_back(std::move(*frame));
    }
}

std::uint16_t ws_client::expect_close() {
    for (;;) {
        auto frame = next();
        if (!frame)
            return ws_.reason().code;
    }
}

received ws_client::login(const std::string &user_id, const std::string &token, boost::json::object extra) {
    const auto challenge = expect("auth.challenge");
    last_nonce = std::string(challenge.payload().at("nonce").as_string());
    boost::json::object answer{{"user_id", user_id}, {"access_token", token}};
    // Applied last, so extra can replace user_id or access_token as well as add keys.
    for (auto &[k, v] : extra)
        answer[k] = v;
    send_frame("auth.response", answer);
    return expect("auth.ok");
}

} // namespace zev::server::testing
