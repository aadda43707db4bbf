#pragma once

// A blocking Beast WebSocket client: the tests meet /ws the way a browser does.

#include "http/net.h"

#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zev::server::testing {

struct received {
    boost::json::object frame;
    [[nodiscard]] std::string type() const { return std::string(frame.at("type").as_string()); }
    [[nodiscard]] const boost::json::object &payload() const { return frame.at("payload").as_object(); }
};

class ws_client {
  public:
    ws_client(std::uint16_t port, const std::string &target = "/ws?cv=4.2.18",
              const std::string &origin = "");
    ~ws_client();

    void send_frame(const std::string &type, const boost::json::object &payload, const std::string &id = "");
    void send_raw(const std::string &text, bool binary = false);
    // The next frame (throws after the timeout); nothing when the server closed instead.
    std::optional<received> next(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads frames until one of this type arrives.
    received expect(const std::string &type);
    // Sends a ping and returns the frames that arrive before its answer: everything the server
    // sent before the ping was read.
    std::vector<received> frames_before_pong();
    // Reads until the server closes; returns its close code.
    std::uint16_t expect_close();
    // The reason the server gave with its close frame.
    [[nodiscard]] std::string close_reason() const {
        const auto &reason = ws_.reason().reason;
        return std::string(reason.data(), reason.size());
    }
    // challenge → auth.response → auth.ok.
    received login(const std::string &user_id, const std::string &token, boost::json::object extra = {});

    std::string last_nonce;

  private:
    net::io_context io_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
};

} // namespace zev::server::testing
