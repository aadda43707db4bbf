#pragma once

#include "http/net.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server {

inline constexpr std::string_view client_version_header = "X-Quen-Client-Version";

// The client's own version order: trimmed, a leading "v" dropped, dotted parts compared by
// their leading digits, missing parts 0. Negative, zero or positive like strcmp.
[[nodiscard]] int compare_versions(std::string_view a, std::string_view b);
// A version the client could have sent: not blank and the first part starts with a digit.
[[nodiscard]] bool is_parseable_version(std::string_view version);

// Paths that answer whatever version the client carries (it must be able to learn the
// requirements and fetch an update while blocked).
[[nodiscard]] bool is_version_exempt(std::string_view path);

// The 426 answer for a client below min_version or with an unreadable version, when the
// request carries the header; nothing otherwise. The update address is asked for only when the
// client is blocked: every passing request would otherwise pay for building it.
[[nodiscard]] std::optional<response>
check_client_version(const request &req, const std::optional<std::string> &min_version,
                     const std::function<std::string()> &update_url);

[[nodiscard]] response version_block_response(std::string_view code, std::string_view min_version,
                                              const std::string &update_url);

} // namespace zev::server
