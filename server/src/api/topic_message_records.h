#pragma once

// What the topic-message routes, frames and uploads share: who may see a topic, the JSON record
// of a message, its line in the topic list, and who it mentions.

#include "api/workspace_records.h"
#include "store/topic_messages.h"

#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace zev::server::api {

// The body a deleted topic message keeps, as history pages and relays carry it.
inline constexpr std::string_view topic_tombstone =
    R"({"content_type":"deleted","v":1,"body":"","reply_to":null,"attachments":[]})";

// The caller's place in the workspace and the topic as they see it.
struct topic_place {
    workspace_caller caller;
    store::user_topic topic;
};
// Why a caller may not use a topic: not a member of the workspace (NOT_MEMBER), or the topic
// is not there or not theirs to see (NOT_FOUND).
enum class topic_refusal { not_member, not_found };

[[nodiscard]] std::variant<topic_place, topic_refusal> topic_place_of(store::connection &db,
                                                                      std::string_view workspace_id,
                                                                      std::string_view topic_id,
                                                                      std::string_view user_id);
// The HTTP answer of a refusal: 403 NOT_MEMBER or 404 NOT_FOUND.
[[nodiscard]] response topic_refusal_response(topic_refusal refusal);
[[nodiscard]] std::string_view topic_refusal_code(topic_refusal refusal);

// The TopicServerMessage record, with the reactions as the caller sees them.
[[nodiscard]] boost::json::object topic_message_json(const store::topic_message &message,
                                                     const std::vector<store::reaction_summary> &reactions);

// The line the topic list shows for its last message.
[[nodiscard]] std::string topic_list_preview(std::string_view body);
// Whether the body mentions "@" + the user name, bounded by the text's ends or characters
// outside a-z, 0-9 and "_", in any letter case.
[[nodiscard]] bool mentions_user(std::string_view body, std::string_view username);

} // namespace zev::server::api
