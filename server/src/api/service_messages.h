#pragma once

// Direct messages the service itself writes: news and changelogs from the news channel, an
// operator's message as the AI bot.

#include "store/database.h"

#include <string>
#include <string_view>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// Stores `text` as a plain text message from the service account `from_id` to `to_id` inside
// the write, numbers its events for both sides and relays it to the recipient after the commit.
// Returns the message id.
std::string send_service_message(app_context &app, store::write_transaction &tx, std::string_view from_id,
                                 const std::string &to_id, std::string_view text);

} // namespace zev::server::api
