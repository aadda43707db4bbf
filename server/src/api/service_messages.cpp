/*
 * Builds a direct message from a service account, stores it with one event for each side inside
 * the caller's transaction, and queues the live relay to run after the commit.
 */
#include "api/service_messages.h"

#include "api/dm_records.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "realtime/hub.h"
#include "store/direct_messages.h"

#include <algorithm>

namespace zev::server::api {

std::string send_service_message(app_context &app, store::write_transaction &tx, std::string_view from_id,
                                 const std::string &to_id, std::string_view text) {
    // The text travels inside a text envelope, so markup in it stays text on every client.
    const auto body = boost::json::serialize(boost::json::object{{"content_type", "text"},
                                                                 {"body", text},
                                                                 {"reply_to", nullptr},
                                                                 {"attachments", boost::json::array{}}});
    store::dm_message message;
    message.id = auth::random_uuid_v4();
    message.from_id = std::string(from_id);
    message.to_id = to_id;
    message.body = body;
    // Keeps the time later than the latest one found for this pair: if that is 1000 and the clock
    // still reads 1000, the message gets 1001.
    message.created_at =
        std::max<std::int64_t>(app.now_ms(), store::latest_dm_time(tx.db, from_id, to_id) + 1);
    message.created_seq = store::add_dm_event(tx.db, from_id, message.id, "message_created");
    store::insert_dm_message(tx.db, message);
    const auto recipient_seq = store::add_dm_event(tx.db, to_id, message.id, "message_created");
    // The recipient and payload are captured by value because the callback runs after this
    // function has returned. The relay carries the recipient's event number, not the sender's.
    tx.after_commit([&app, to_id, relay = dm_relay_payload(message, recipient_seq)] {
        realtime::publish(app, to_id, "msg.relay", relay);
    });
    return message.id;
}

} // namespace zev::server::api
