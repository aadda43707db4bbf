#pragma once

// How a topic message reaches the people who may see the topic: the relay frames, the unread
// and mention counts it adds, and the messages the service writes into topics itself (payment
// cards, shop orders, site-form requests) with its later rewrites of them.

#include "store/database.h"
#include "store/topic_messages.h"

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace zev::server {
struct app_context;
}
namespace zev::server::realtime {
class ws_session;
}

namespace zev::server::api {

// Sends the frame, once the write commits, to every socket of the topic's viewers, leaving out
// `skip` (the socket the change came from) when given.
void relay_to_viewers(app_context &app, store::write_transaction &tx, const std::string &topic_id,
                      std::string type, boost::json::object payload,
                      std::shared_ptr<realtime::ws_session> skip = nullptr);

// The payload of workspace.msg.edit.relay (and of the sender's acknowledgement).
[[nodiscard]] boost::json::object edit_relay(const store::topic_message &m);

// Everybody but the author who may see the topic reads one more message; those it names by
// user name get a mention.
void count_unread(store::connection &db, const store::topic_message &message);

// A message the service writes into a topic in the name of `author_id`: stored, counted and
// relayed to every viewer, the author's own sockets included (nobody sent it from there).
store::topic_message post_service_topic_message(app_context &app, store::write_transaction &tx,
                                                std::string_view workspace_id, std::string_view topic_id,
                                                std::string_view author_id, std::string body);
// Replaces the body of such a message (a card whose state changed) and relays the edit.
void rewrite_service_topic_message(app_context &app, store::write_transaction &tx,
                                   store::topic_message message, std::string body);

} // namespace zev::server::api
