#pragma once

#include "http/net.h"
#include "store/users.h"

#include <boost/json.hpp>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace zev::server {

struct app_context;

// One request on its way through the pipeline, handed to the route's handler.
struct request_context {
    request_context(request &req, app_context &app, std::string path, std::string remote_address,
                    std::size_t max_json_body_bytes)
        : req(req), app(app), path(std::move(path)), remote_address(std::move(remote_address)),
          max_json_body_bytes(max_json_body_bytes) {}

    request &req;
    app_context &app;
    std::string path;           // without the query
    std::string remote_address; // the peer's IP, for rate limits
    std::size_t max_json_body_bytes; // the largest body read_json_object takes
    std::unordered_map<std::string, std::string> params;
    std::string log_user;      // the user id for the access log
    std::string_view route_pattern; // the matched pattern (the router's own), logged in place of the path

    [[nodiscard]] std::optional<std::string> query(std::string_view key) const;

    // The caller of a signed_in or administrator route, checked before the handler runs. An
    // administrator route called with the emergency credential has no user.
    [[nodiscard]] const store::user_record &user() const;
    [[nodiscard]] bool has_user() const { return user_.has_value(); }
    void set_user(store::user_record user);

  private:
    std::optional<store::user_record> user_;
};

// Whether a form came from a page this service served on the same host and port (or from a
// client that sends no Origin): a stand-in's decision must not be taken by a form posted from
// any other page.
[[nodiscard]] bool posted_from_own_page(const request_context &ctx);

// The request body as one JSON object, or the error answer: 415 UNSUPPORTED_MEDIA_TYPE unless
// the body is declared application/json (a page elsewhere can post text/plain without asking),
// 413 TOO_LARGE, 400 INVALID_INPUT.
[[nodiscard]] std::variant<boost::json::object, response> read_json_object(const request_context &ctx);

// Inside a handler coroutine: binds `name` to the request's JSON object, or answers the request
// with read_json_object's error. A macro because only the handler itself can co_return.
#define ZEV_READ_JSON_BODY(name)                                                                             \
    auto name##_parsed = ::zev::server::read_json_object(ctx);                                               \
    if (auto *name##_failure = std::get_if<::zev::server::response>(&name##_parsed))                         \
        co_return std::move(*name##_failure);                                                                \
    const auto &name = std::get<::boost::json::object>(name##_parsed)

// A key of the wrong type answers 400 INVALID_INPUT with its name; absent keys are nullopt.
struct field_error {
    std::string key;
};
[[nodiscard]] std::variant<std::optional<std::string>, field_error>
text_field(const boost::json::object &body, std::string_view key);
// A text field that must be present: the text, or the 400 INVALID_INPUT answer naming the key.
[[nodiscard]] std::variant<std::string, response> required_text(const boost::json::object &body,
                                                                std::string_view key);
[[nodiscard]] response invalid_input(std::string_view key);
// For the test controls, which refuse what they do not know (a misspelt switch must not pass
// as done); REST bodies ignore unknown keys. The 400 INVALID_INPUT answer names the first one.
[[nodiscard]] response unknown_key(std::string_view key);
[[nodiscard]] std::optional<response> refuse_unknown_keys(const boost::json::object &body,
                                                          std::initializer_list<std::string_view> known);

// "application/json", in any case, with or without parameters ("; charset=utf-8").
[[nodiscard]] bool is_json_content_type(std::string_view content_type);

} // namespace zev::server
