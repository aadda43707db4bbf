#pragma once

#include "http/net.h"

#include <boost/json.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace zev::server {

// Every JSON answer: no caching, no sniffing.
[[nodiscard]] response json_response(http::status status, const boost::json::value &body,
                                     unsigned version = 11);
// The one error shape: {"error": CODE} with an upper-case code, and a message only for codes
// that no client text covers.
[[nodiscard]] response error_response(http::status status, std::string_view code,
                                      std::string_view message = {});
[[nodiscard]] response ok_response();
// 204 without a body.
[[nodiscard]] response no_content_response();
// A page of the local stand-ins (the fake OAuth provider, the fake bank): no caching, no
// sniffing, no script, framed by nobody.
[[nodiscard]] response stand_in_page_response(http::status status, std::string body, unsigned version = 11);
// 429 RATE_LIMIT with Retry-After.
[[nodiscard]] response rate_limited_response();

// ISO 8601 UTC with milliseconds and "Z" (2026-12-16T10:00:00.000Z).
[[nodiscard]] std::string iso_time(std::int64_t ms);

} // namespace zev::server
