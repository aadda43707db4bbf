#pragma once

// Reading the keys of a JSON body: absent (or null) is nothing, a value of the wrong type is the
// 400 INVALID_INPUT answer naming the key.

#include "http/request_context.h"
#include "http/response.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zev::server::api {

template <typename T> using body_field = std::variant<std::optional<T>, response>;

[[nodiscard]] body_field<bool> bool_field(const boost::json::object &body, std::string_view key);
[[nodiscard]] body_field<std::string> string_field(const boost::json::object &body, std::string_view key);
// An array of texts; any other element refuses the key.
[[nodiscard]] body_field<std::vector<std::string>> string_array_field(const boost::json::object &body,
                                                                      std::string_view key,
                                                                      std::size_t max_items = 1000);

// Inside a handler coroutine: binds `name` to the field read by `read`, or answers with the refusal.
#define ZEV_BODY_FIELD(name, read)                                                                           \
    auto name##_field = (read);                                                                              \
    if (auto *name##_refusal = std::get_if<::zev::server::response>(&name##_field))                          \
        co_return std::move(*name##_refusal);                                                                \
    const auto name = std::get<0>(std::move(name##_field))

} // namespace zev::server::api
