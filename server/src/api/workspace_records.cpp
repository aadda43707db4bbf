/*
 * Builds the JSON records of workspaces, topics and members that the workspace routes answer with,
 * and holds the steps those routes share. A handler first calls caller_in inside its read or write
 * to turn a user id into a membership or a ready refusal, then passes the stored rows to the
 * record builders. The builders touch neither the database nor the app, so each record is only as
 * fresh as the rows it is given. The change notice is the one part with an effect, and it hangs on
 * the transaction it is given.
 */
#include "api/workspace_records.h"

#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "http/response.h"
#include "realtime/hub.h"

namespace zev::server::api {

using boost::json::object;
using boost::json::value;

namespace {

// An empty optional becomes null, so the key stays in the record. A stored empty string stays "".
value optional_json(const std::optional<std::string> &text) {
    return text ? value(*text) : value(nullptr);
}

// Tests presence, not value: a stored 0 is sent as 0, not as null.
value optional_json(const std::optional<std::int64_t> &number) {
    return number ? value(*number) : value(nullptr);
}

} // namespace

std::string workspace_avatar_url(std::string_view avatar_id) {
    return "/media/workspace-avatars/" + std::string(avatar_id);
}

// The upload stores a single file with no resized copies, so all four keys carry the same URL.
object avatar_urls_json(std::string_view url) {
    return object{{"original_url", url}, {"original_list_url", url}, {"terminal_url", url}, {"terminal_list_url", url}};
}

std::variant<workspace_caller, response> caller_in(store::connection &db, std::string_view workspace_id,
                                                   std::string_view user_id) {
    auto membership = store::find_membership(db, workspace_id, user_id);
    if (!membership)
        return error_response(http::status::forbidden, "NOT_MEMBER");
    // The id is copied and the row moved in, so the result does not depend on the views passed in.
    return workspace_caller{std::string(user_id), std::move(*membership)};
}

// Role and joined_at come from the membership, so the same workspace gives a different record to
// each member. Both avatar keys derive from avatar_id and are null together.
object workspace_json(const store::membership &membership, const store::unread_totals &totals) {
    const auto &workspace = membership.workspace;
    return object{
        {"id", workspace.id},
        {"name", workspace.name},
        {"role", membership.role},
        {"created_at", workspace.created_at},
        {"joined_at", membership.joined_at},
        {"unread_count", totals.unread},
        {"mention_count", totals.mentions},
        {"ai_enabled", workspace.ai_enabled},
        {"avatar_url", workspace.avatar_id ? value(workspace_avatar_url(*workspace.avatar_id)) : value(nullptr)},
        {"avatar", workspace.avatar_id ? value(avatar_urls_json(workspace_avatar_url(*workspace.avatar_id))) : value(nullptr)},
    };
}

// Name, look and last message come from the topic row; the counts and notify_mode come from the
// viewer's entry around it.
object topic_json(const store::user_topic &entry, bool can_edit_privacy) {
    const auto &topic = entry.topic;
    object json{
        {"id", topic.id},
        {"name", topic.name},
        {"icon_key", optional_json(topic.icon_key)},
        {"color_variant", optional_json(topic.color_variant)},
        {"created_at", topic.created_at},
        {"topic_type", topic.topic_type},
        {"board_id", optional_json(topic.board_id)},
        {"topic_visibility", topic.visibility},
        {"card_count", 0},
        {"unread_count", entry.unread_count},
        {"mention_count", entry.mention_count},
        {"last_message_at", optional_json(topic.last_message_at)},
        {"last_message_preview", optional_json(topic.last_message_preview)},
        {"last_message_author_id", optional_json(topic.last_message_author_id)},
        {"notify_mode", entry.notify_mode},
        {"ai_allowed", topic.ai_allowed},
    };
    if (can_edit_privacy)
        json["can_edit_topic_privacy"] = true;
    return json;
}

object member_json(std::string_view user_id, std::string_view username, std::string_view role) {
    return object{{"user_id", user_id}, {"username", username}, {"role", role}, {"avatar_url", nullptr}, {"avatar", nullptr}};
}

boost::json::array members_json(const std::vector<store::member_row> &members, bool ai_enabled) {
    boost::json::array out;
    for (const auto &member : members)
        out.push_back(member_json(member.user_id, member.username, member.role));
    // The bot's entry is made from constants, not from the given rows, and comes last.
    if (ai_enabled)
        out.push_back(member_json(workspace_bot_id, workspace_bot_username, "bot"));
    return out;
}

bool may_edit_privacy(const workspace_caller &caller, const store::topic_row &topic) {
    // A topic without a creator is left to the admins; the presence test must stay before the
    // dereference. No workspace ids are compared, so caller and topic must come from the same
    // workspace.
    return is_workspace_admin(caller.role()) || (topic.creator_id && *topic.creator_id == caller.user_id);
}

void announce_workspace_change(app_context &app, store::write_transaction &tx, std::string_view workspace_id,
                               std::vector<std::string> recipients) {
    // The callback runs after this function has returned, so it owns a copy of the id and the
    // recipients; app is held by reference and must outlive the transaction. The recipients are
    // fixed at the call, not at the commit.
    tx.after_commit([&app, id = std::string(workspace_id), recipients = std::move(recipients)] {
        const object payload{{"workspace_id", id}};
        for (const auto &user_id : recipients)
            realtime::publish(app, user_id, "workspace.topicpin.relay", payload);
    });
}

} // namespace zev::server::api
