#pragma once

// Direct messages and each user's event feed. Every change of a message numbers one event per
// participant from that user's one sequence (store/event_seq.h), in the write that makes it.

#include "store/history_page.h"
#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// The old end-to-end form, kept only for messages that were sent that way.
struct legacy_box {
    std::string nonce;
    std::string ciphertext;
    std::string sender_nonce;
    std::string sender_ciphertext;
    std::optional<std::string> attachment_blob_ids; // JSON array text
};

struct dm_message {
    std::string id;
    std::string from_id;
    std::string to_id;
    std::string body;
    std::optional<std::string> reply_to;
    std::optional<legacy_box> legacy;
    std::int64_t created_at = 0;
    std::int64_t created_seq = 0; // the sender's "message_created" event, repeated in every ack
    bool edited = false;
    bool deleted = false;
    bool delivered = false;
    bool read = false;
};

struct dm_event {
    std::int64_t seq = 0;
    std::string message_id;
    std::string event;
};

[[nodiscard]] std::optional<dm_message> find_dm_message(connection &db, std::string_view id);
// Between the two users, newest first.
[[nodiscard]] std::vector<dm_message> dm_history(connection &db, std::string_view user_id,
                                                 std::string_view peer_id, int limit,
                                                 const std::optional<history_cursor> &cursor);
[[nodiscard]] std::vector<dm_message> dm_messages_by_ids(connection &db, std::string_view user_id,
                                                         std::string_view peer_id,
                                                         const std::vector<std::string> &ids);
// The time of the newest message between the two users; 0 when there is none.
[[nodiscard]] std::int64_t latest_dm_time(connection &db, std::string_view a, std::string_view b);
// The user's events after `after`, in order.
[[nodiscard]] std::vector<dm_event> dm_events_after(connection &db, std::string_view user_id,
                                                    std::int64_t after, int limit);

// The calls below write: run them inside database::write.

// Numbers one event of the user and records it for the sync feed; returns its seq.
std::int64_t add_dm_event(connection &db, std::string_view user_id, std::string_view message_id,
                          std::string_view event);
void insert_dm_message(connection &db, const dm_message &message);
void set_dm_body(connection &db, std::string_view id, std::string_view body,
                 const std::optional<legacy_box> &legacy);
void mark_dm_deleted(connection &db, std::string_view id);
void mark_dm_delivered(connection &db, std::string_view id);
void mark_dm_read(connection &db, std::string_view id);

} // namespace zev::server::store
