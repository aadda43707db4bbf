#pragma once

// What the direct-message frames and calls share: the JSON record of a message, reading a
// body (plain or the old boxed form) out of a payload, and the rules a body must meet.

#include "store/direct_messages.h"
#include "store/sqlite.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zev::server::api {

inline constexpr std::size_t max_dm_body_bytes = 256 * 1024;

// The DmServerMessage record.
[[nodiscard]] boost::json::object dm_message_json(const store::dm_message &message);
// The msg.relay payload of a new message for its recipient, with the recipient's `seq`.
[[nodiscard]] boost::json::object dm_relay_payload(const store::dm_message &message, std::int64_t seq);
// The content of a relay or edit frame: `body`, or the legacy fields in its place.
void add_dm_content(boost::json::object &payload, const store::dm_message &message);

// A body as a client sent it.
struct dm_content {
    std::string body;
    std::optional<store::legacy_box> legacy;
};
// Refusal of a payload's content: the sys.error code and message.
struct content_refusal {
    std::string code;
    std::string message;
};
// Reads `body` or the legacy fields and applies the size and content-type rules.
[[nodiscard]] std::variant<dm_content, content_refusal> read_dm_content(const boost::json::object &payload);

// True when the text reads as an envelope of a type only the service writes (payment cards,
// shop orders, checkout offers, system lines, the deletion tombstone).
[[nodiscard]] bool is_service_only_body(std::string_view body);

// Whether `from` may send `to` a direct message (or a direct-chat attachment): a contact, or one
// of the service's bots other than the news channel, which takes no messages.
[[nodiscard]] bool may_write_to(store::connection &db, const std::string &from, const std::string &to);

} // namespace zev::server::api
