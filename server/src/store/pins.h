#pragma once

// Personal pins (contacts, workspaces, vaults at the top of a user's lists) and the pinned
// messages of conversations.

#include "store/sqlite.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct pin_row {
    std::string entity_type;
    std::string entity_id;
    std::int64_t pinned_at = 0;
};

// The user's pins, oldest first.
[[nodiscard]] std::vector<pin_row> pins_of(connection &db, std::string_view user_id);

struct pinned_message_row {
    std::string message_id;
    std::string pinned_by;
    std::int64_t pinned_at = 0;
    std::optional<std::int64_t> created_at;
    std::string body_preview;
    std::optional<std::string> author_username;
    std::string from_id;
};

// The context's pinned messages, oldest pin first.
[[nodiscard]] std::vector<pinned_message_row> pinned_messages(connection &db, std::string_view context_id);
[[nodiscard]] std::int64_t count_pinned_messages(connection &db, std::string_view context_id);
[[nodiscard]] std::optional<pinned_message_row> find_pinned_message(connection &db, std::string_view context_id,
                                                                    std::string_view message_id);

// What a pinned message shows of the message it names.
struct pinned_message_summary {
    std::optional<std::int64_t> created_at;
    std::string body_preview;
    std::optional<std::string> author_username;
    std::string from_id;
};

// What pins need from the areas that keep the pinned things (vaults, direct and topic messages,
// vault notes). Each area fills its part at start-up; until one does, its things cannot be
// pinned (the route answers 404, as for a message that is not there).
struct pin_lookups {
    std::function<bool(connection &, std::string_view owner_id, std::string_view vault_id)> owns_vault;
    // A direct message between the two users.
    std::function<std::optional<pinned_message_summary>(connection &, std::string_view user_a, std::string_view user_b,
                                                        std::string_view message_id)>
        direct_message;
    std::function<std::optional<pinned_message_summary>(connection &, std::string_view topic_id,
                                                        std::string_view message_id)>
        topic_message;
    std::function<std::optional<pinned_message_summary>(connection &, std::string_view vault_id,
                                                        std::string_view message_id)>
        vault_note;
};

// The calls below write: run them inside database::write.

// A repeat keeps the first pin; returns the pin as stored.
pin_row pin_entity(connection &db, std::string_view user_id, std::string_view entity_type,
                   std::string_view entity_id, std::int64_t now_ms);
void unpin_entity(connection &db, std::string_view user_id, std::string_view entity_type, std::string_view entity_id);

// `topic_id` names the topic of a topic's context, so that the pin goes with the topic.
void insert_pinned_message(connection &db, std::string_view context_id, const std::optional<std::string> &topic_id,
                           const pinned_message_row &pin);
void delete_pinned_message(connection &db, std::string_view context_id, std::string_view message_id);

} // namespace zev::server::store
