#pragma once

#include <string>
#include <string_view>

namespace zev::server::api {

// The same input rules the sign-in screens apply, so nothing the client refuses gets in by
// talking to the service directly.

[[nodiscard]] std::string trimmed(std::string_view text);
// Trimmed and lower-cased (ASCII).
[[nodiscard]] std::string normalize_email(std::string_view text);
// A non-empty part without "@" or blanks, one "@", and a domain with a dot that has a
// character on each side; at most 254 characters.
[[nodiscard]] bool is_email_form(std::string_view email);
// Trimmed, lower-cased, only a-z 0-9 _; empty unless the result has 1 to 16 characters.
[[nodiscard]] std::string normalize_username(std::string_view text);
// 8 to 256 characters (code points, so Cyrillic passwords count like Latin ones).
[[nodiscard]] bool password_length_ok(std::string_view password);

} // namespace zev::server::api
