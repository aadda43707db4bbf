#pragma once

// A real service on a loopback port with a throw-away data directory, and a blocking Beast
// WebSocket client to talk to it: the tests meet /ws the way a browser does.

#include "http/app.h"

#include <boost/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zev::server::testing {

class running_service {
public:
    running_service();
    ~running_service();
    running_service(const running_service &) = delete;
    running_service &operator=(const running_service &) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] app_context &app() { return *app_; }

    // A test control or REST call; returns the parsed JSON body and sets status.
    boost::json::value request(http::verb method, const std::string &target, const boost::json::value &body = {},
                               unsigned *status = nullptr);
    boost::json::value post(const std::string &target, const boost::json::value &body) {
        return request(http::verb::post, target, body);
    }

    struct user {
        std::string id;
        std::string token;
    };
    user seed_user(const std::string &name);

    // Runs a function on the service's thread and waits for it (for settings and hooks).
    void on_service_thread(const std::function<void()> &fn);

private:
    std::filesystem::path dir_;
    net::io_context io_{1};
    std::unique_ptr<app_context> app_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

struct received {
    boost::json::object frame;
    [[nodiscard]] std::string type() const { return std::string(frame.at("type").as_string()); }
    [[nodiscard]] const boost::json::object &payload() const { return frame.at("payload").as_object(); }
};

class ws_client {
public:
    ws_client(std::uint16_t port, const std::string &target = "/ws?cv=4.2.18", const std::string &origin = "");
    ~ws_client();

    void send_frame(const std::string &type, const boost::json::object &payload, const std::string &id = "");
    void send_raw(const std::string &text, bool binary = false);
    // The next frame (throws after the timeout); nothing when the server closed instead.
    std::optional<received> next(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads frames until one of this type arrives.
    received expect(const std::string &type);
    // Reads until the server closes; returns its close code.
    std::uint16_t expect_close();
    // challenge → auth.response → auth.ok.
    received login(const std::string &user_id, const std::string &token, boost::json::object extra = {});

    std::string last_nonce;

private:
    net::io_context io_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
};

} // namespace zev::server::testing
