#pragma once

#include "auth/jwt.h"
#include "http/config.h"
#include "http/faults.h"
#include "http/net.h"
#include "http/rate_limit.h"
#include "http/router.h"
#include "store/sqlite.h"
#include "store/users.h"

#include <boost/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace zev::server {

namespace realtime {
struct realtime_state;
}

// The running service. Everything here is created once at start-up. Handlers run on the
// io_context's threads; the database and the settings are guarded by their own mutexes.
struct app_context {
    app_context(server_config config, net::any_io_executor io);
    ~app_context();

    server_config config;
    net::any_io_executor io;
    // Argon2id takes tens of milliseconds; it runs here so the listener keeps answering.
    net::thread_pool hash_pool{2};

    std::mutex db_mutex; // one SQLite connection, used by one handler at a time
    store::database db;
    store::user_store users{db};
    auth::token_signer tokens;
    router routes;
    fault_table faults;
    rate_limiter limiter;
    // The WebSocket side's own state (hub, sessions); created by realtime::install.
    std::shared_ptr<realtime::realtime_state> realtime;

    [[nodiscard]] std::int64_t now_ms() const;
    [[nodiscard]] std::int64_t now_s() const { return now_ms() / 1000; }
    void shift_clock(std::int64_t offset_ms) { clock_offset_ms_ = offset_ms; }

    [[nodiscard]] runtime_settings settings() const;
    void update_settings(const std::function<void(runtime_settings &)> &change);
    void reset_settings();
    // Absolute address shown on the blocked screen; always on public_base_url unless set.
    [[nodiscard]] std::string update_url() const;
    [[nodiscard]] std::string public_base_url() const;
    void set_bound_port(std::uint16_t port);

    [[nodiscard]] std::string issue_token(const store::user_record &user);

private:
    std::atomic<std::int64_t> clock_offset_ms_{0};
    mutable std::mutex settings_mutex_;
    runtime_settings settings_;
    runtime_settings initial_settings_;
    std::uint16_t bound_port_ = 0;
};

// One request on its way through the router.
struct request_context {
    request &req;
    app_context &app;
    std::string path;           // without the query
    std::string remote_address; // the peer's IP, for rate limits
    std::unordered_map<std::string, std::string> params;
    std::optional<store::user_record> user; // set once authenticated
    std::string log_user;                   // the user id for the access log
    std::string route_pattern;              // the matched pattern, logged in place of the path

    [[nodiscard]] std::optional<std::string> query(std::string_view key) const;
};

// Checks the bearer token: the signature, expiry, that the user exists, is not deleted and
// still has the token version the token was issued for. Returns the failure to answer with,
// or nothing when ctx.user is set.
[[nodiscard]] std::optional<response> authenticate(request_context &ctx);

// The request body as one JSON object, or the error answer (400 INVALID_INPUT, 413).
[[nodiscard]] std::variant<boost::json::object, response> read_json_object(const request_context &ctx);

// Inside a handler coroutine: binds `name` to the request's JSON object, or answers the request
// with read_json_object's error. A macro because only the handler itself can co_return.
#define ZEV_READ_JSON_BODY(name)                                                                       \
    auto name##_parsed = ::zev::server::read_json_object(ctx);                                         \
    if (auto *name##_failure = std::get_if<::zev::server::response>(&name##_parsed))                  \
        co_return std::move(*name##_failure);                                                          \
    const auto &name = std::get<::boost::json::object>(name##_parsed)

// A key of the wrong type answers 400 INVALID_INPUT with its name; absent keys are nullopt.
struct field_error {
    std::string key;
};
[[nodiscard]] std::variant<std::optional<std::string>, field_error> text_field(const boost::json::object &body,
                                                                               std::string_view key);
[[nodiscard]] response invalid_input(std::string_view key);

} // namespace zev::server
