#pragma once

// What the administration routes share: finding the person an operator names, and the texts
// they send.

#include "http/net.h"
#include "store/users.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// News, changelogs and the AI bot's messages: 1 to 10,000 characters.
inline constexpr std::size_t max_admin_text_chars = 10'000;

// The text under `key`: present, not blank, at most max_admin_text_chars; else the refusal.
[[nodiscard]] std::variant<std::string, response> admin_text(const boost::json::object &body,
                                                             std::string_view key);
[[nodiscard]] std::variant<std::string, response> admin_text_value(std::string_view text,
                                                                   std::string_view key);

// The person (not a bot, not deleted) with the user name given under `key`, as typed; the
// refusal is 400 INVALID_INPUT or 404 USER_NOT_FOUND.
[[nodiscard]] std::variant<store::user_record, response>
named_person(app_context &app, const boost::json::object &body, std::string_view key);

} // namespace zev::server::api
