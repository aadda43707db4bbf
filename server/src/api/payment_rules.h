#pragma once

// What the payment routes accept: amounts, purposes, customer contacts, user names of the /pay
// commands, the workspace an integration manager names, and the addresses the integration
// forms store. The same rules the slash commands apply in the client, so nothing the composer
// refuses gets in by talking to the service directly.

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zev::server::api {

inline constexpr std::int64_t max_payment_rub = 1'000'000;
inline constexpr std::int64_t max_receipt_minor = 100'000'000;
inline constexpr std::size_t max_purpose_code_points = 140;

// A whole number in [min, max] sent as a JSON number: 5 and 5.0 are five; 5.5, "5", true and
// 1e300 are nothing.
[[nodiscard]] std::optional<std::int64_t> whole_number(const boost::json::value &value, std::int64_t min,
                                                       std::int64_t max);

// A payment's purpose or a receipt's item: trimmed, 1 to 140 characters, no control characters
// (line breaks included: it is one line on the card, the bank page and the receipt).
[[nodiscard]] std::optional<std::string> valid_purpose(std::string_view raw);

// An e-mail for a receipt: one word of at most 254 characters with "@" between its parts.
[[nodiscard]] bool is_contact_email(std::string_view text);
// A phone number for a receipt: an optional "+", then digits with blanks, "-", "(" and ")",
// and 5 to 15 digits in all.
[[nodiscard]] bool is_contact_phone(std::string_view text);

// The user name of /pay-allow and /pay-deny: a leading "@" dropped, then 1 to 32 of A-Z a-z 0-9
// "_"; as typed (the look-up lower-cases it).
[[nodiscard]] std::optional<std::string> slash_username(std::string_view raw);

// A workspace name as an integration manager may write it: lower case, blank runs as "-".
[[nodiscard]] std::string workspace_slug(std::string_view name);

struct named_workspace {
    std::string id;
    std::string name;
};
enum class workspace_ref_error { not_found, ambiguous };
// The one workspace `ref` names: its id exactly, else its name in any letter case or its slug.
[[nodiscard]] std::variant<std::string, workspace_ref_error>
resolve_workspace_ref(const std::vector<named_workspace> &workspaces, std::string_view ref);

// An address an integration stores (and never fetches): absolute http(s), at most 2,048
// characters, no blanks or control characters.
[[nodiscard]] bool is_stored_url(std::string_view text);

// Kopecks in Russian number format with up to two decimals: 15000000 → "150 000", 12345 → "123,45",
// 150050 → "1500,5" (groups from five digits on, separated by a no-break space).
[[nodiscard]] std::string russian_amount(std::int64_t amount_minor);

} // namespace zev::server::api
