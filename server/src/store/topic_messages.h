#pragma once

// Messages of workspace topics and their reactions. The service gives each message its own id;
// the author's id for the send (`client_id`) makes a resend the same message.

#include "store/history_page.h"
#include "store/sqlite.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct topic_message {
    std::string id;
    std::string workspace_id;
    std::string topic_id;
    std::string author_id;
    std::string client_id;
    std::string body;
    std::optional<std::string> reply_to;
    std::int64_t created_at = 0;
    bool edited = false;
    bool deleted = false;
};

struct reaction_summary {
    std::string emoji;
    std::int64_t count = 0;
    bool own = false;
};

// The message of a row whose first ten columns are id, workspace_id, topic_id, author_id,
// client_id, body, reply_to, created_at, edited and deleted, in this order.
[[nodiscard]] topic_message read_topic_message(const statement &stmt);

// The message when it belongs to the topic.
[[nodiscard]] std::optional<topic_message> find_topic_message(connection &db, std::string_view topic_id,
                                                              std::string_view id);
// The author's message sent under that id, in whichever topic.
[[nodiscard]] std::optional<topic_message> find_sent_topic_message(connection &db, std::string_view author_id,
                                                                   std::string_view client_id);
// The newest `limit` messages strictly older than the cursor, oldest first.
[[nodiscard]] std::vector<topic_message> topic_history(connection &db, std::string_view topic_id, int limit,
                                                       const std::optional<history_cursor> &cursor);
[[nodiscard]] std::vector<topic_message> topic_messages_by_ids(connection &db, std::string_view topic_id,
                                                               const std::vector<std::string> &ids);
// The time of the topic's newest message; 0 when it has none.
[[nodiscard]] std::int64_t latest_topic_message_time(connection &db, std::string_view topic_id);
// The reactions of each message, as `viewer_id` sees them (own marks), in emoji order.
[[nodiscard]] std::map<std::string, std::vector<reaction_summary>>
reactions_of(connection &db, const std::vector<std::string> &message_ids, std::string_view viewer_id);

// The calls below write: run them inside database::write.

void insert_topic_message(connection &db, const topic_message &message);
void set_topic_message_body(connection &db, std::string_view id, std::string_view body);
// The body becomes the tombstone, without reply target, reactions or pins.
void delete_topic_message(connection &db, const topic_message &message, std::string_view tombstone);
// Sets or clears the user's mark; true when that changed anything.
bool set_reaction(connection &db, std::string_view message_id, std::string_view user_id, std::string_view emoji,
                  bool add, std::int64_t now_ms);
// The topic's last-message fields, and one more unread message (and mention) for `readers`.
void note_new_topic_message(connection &db, const topic_message &message, std::string_view preview,
                            const std::vector<std::string> &readers, const std::vector<std::string> &mentioned);
// After an edit or a deletion: the topic list's preview follows when `message` is still the
// topic's newest, so a list never shows text its author changed or took back.
void note_changed_topic_message(connection &db, const topic_message &message, std::string_view preview);

} // namespace zev::server::store
