#pragma once

// Topics of workspaces, who may see private ones, each user's state in a topic, and the topics
// pinned for everybody.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct topic_row {
    std::string id;
    std::string workspace_id;
    std::string name;
    std::string topic_type = "chat";   // "chat", "kanban", "documentation"
    std::string visibility = "public"; // "public", "private"
    std::optional<std::string> creator_id;
    std::optional<std::string> icon_key;
    std::optional<std::string> color_variant;
    bool ai_allowed = true;
    std::optional<std::string> board_id;
    std::optional<std::int64_t> last_message_at;
    std::optional<std::string> last_message_preview;
    std::optional<std::string> last_message_author_id;
    std::int64_t created_at = 0;
};

// A topic with one user's own state in it.
struct user_topic {
    topic_row topic;
    std::string notify_mode = "all";
    std::int64_t unread_count = 0;
    std::int64_t mention_count = 0;
};

// Whose view a query takes: the user, and whether they see every topic (the owner).
struct topic_viewer {
    std::string_view user_id;
    bool sees_private = false;
};

// The list key: topics are listed by creation time, then id.
struct topic_position {
    std::int64_t created_at = 0;
    std::string id;
};

// The topic when it belongs to that workspace.
[[nodiscard]] std::optional<topic_row> find_topic(connection &db, std::string_view workspace_id,
                                                  std::string_view topic_id);
// The topic when it belongs to that workspace and the viewer may see it, with their state.
[[nodiscard]] std::optional<user_topic> find_visible_topic(connection &db, std::string_view workspace_id,
                                                           std::string_view topic_id, const topic_viewer &viewer);
// The topics the viewer may see, in list order, strictly after `after` when given, at most
// `limit`, leaving out `skip_id`.
[[nodiscard]] std::vector<user_topic> visible_topics(connection &db, std::string_view workspace_id,
                                                     const topic_viewer &viewer,
                                                     const std::optional<topic_position> &after, std::int64_t limit,
                                                     std::string_view skip_id = {});
[[nodiscard]] std::int64_t count_topics(connection &db, std::string_view workspace_id);

struct unread_totals {
    std::int64_t unread = 0;
    std::int64_t mentions = 0;
};
// The viewer's counts summed over the topics they may see.
[[nodiscard]] unread_totals visible_unread_totals(connection &db, std::string_view workspace_id,
                                                  const topic_viewer &viewer);

[[nodiscard]] std::vector<std::string> allowed_user_ids(connection &db, std::string_view topic_id);
// The members who may see the topic: all for a public one, else those it lists and the owner.
[[nodiscard]] std::vector<std::string> topic_viewer_ids(connection &db, std::string_view topic_id);

struct topic_pin {
    std::string topic_id;
    std::string pinned_by;
    std::int64_t pinned_at = 0;
};
// Pinned topics of the workspace the viewer may see, in the order they were pinned.
[[nodiscard]] std::vector<std::string> visible_pinned_topic_ids(connection &db, std::string_view workspace_id,
                                                                const topic_viewer &viewer);

// The calls below write: run them inside database::write.

void insert_topic(connection &db, const topic_row &topic);
void set_topic_name(connection &db, std::string_view topic_id, std::string_view name);
void set_topic_icon_key(connection &db, std::string_view topic_id, const std::optional<std::string> &icon_key);
void set_topic_color_variant(connection &db, std::string_view topic_id,
                             const std::optional<std::string> &color_variant);
void set_topic_ai_allowed(connection &db, std::string_view topic_id, bool allowed);
void set_topic_visibility(connection &db, std::string_view topic_id, std::string_view visibility);
// Replaces the users allowed to see the topic while it is private.
void set_allowed_users(connection &db, std::string_view topic_id, const std::vector<std::string> &user_ids);
void set_notify_mode(connection &db, std::string_view topic_id, std::string_view user_id, std::string_view mode);
void clear_unread(connection &db, std::string_view topic_id, std::string_view user_id);
// Its pins, allowed users and user state go with it.
void delete_topic(connection &db, std::string_view topic_id);
// A repeat keeps the first pin; returns the pin as stored.
topic_pin pin_topic(connection &db, std::string_view workspace_id, std::string_view topic_id,
                    std::string_view pinned_by, std::int64_t now_ms);
void unpin_topic(connection &db, std::string_view topic_id);

} // namespace zev::server::store
