/*
 * Carries topic messages to the people who see the topic. Work is split around the commit: message
 * rows, unread counts and the list of viewers are handled inside the caller's write, while frames
 * go out from an after_commit callback. A service post is stored, then counted, then relayed; a
 * rewrite changes the stored body and the topic list line and relays an edit without counting
 * anything as unread again.
 */
#include "api/topic_relays.h"

#include "api/topic_message_records.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "realtime/hub.h"
#include "realtime/ws_session.h"
#include "store/topics.h"
#include "store/users.h"

#include <algorithm>

namespace zev::server::api {

using boost::json::object;

// Viewers are read now, inside the write, but their sockets are looked up only when the callback
// runs, so the frame goes to the connections open at that moment. The callback keeps `app` by
// reference and owns everything else it uses. A null `skip` leaves nobody out.
void relay_to_viewers(app_context &app, store::write_transaction &tx, const std::string &topic_id,
                      std::string type, object payload, std::shared_ptr<realtime::ws_session> skip) {
    tx.after_commit([&app, viewers = store::topic_viewer_ids(tx.db, topic_id), type = std::move(type),
                     payload = std::move(payload), skip = std::move(skip)] {
        for (const auto &viewer : viewers) {
            for (const auto &socket : realtime::sockets_of(app, viewer)) {
                if (socket != skip)
                    socket->send_frame(type, payload);
            }
        }
    });
}

// created_at is the message's original time, not the time of the edit, and reply_to is sent as an
// explicit null when the message answers nothing.
object edit_relay(const store::topic_message &m) {
    return object{{"workspace_id", m.workspace_id},
                  {"topic_id", m.topic_id},
                  {"message_id", m.id},
                  {"author_id", m.author_id},
                  {"body", m.body},
                  {"reply_to", m.reply_to ? boost::json::value(*m.reply_to) : boost::json::value(nullptr)},
                  {"created_at", m.created_at}};
}

// Everyone in `mentioned` is also in `readers`, so a mention comes on top of the unread message
// and does not replace it. The author is in neither list, even when the body names them.
void count_unread(store::connection &db, const store::topic_message &message) {
    std::vector<std::string> readers;
    std::vector<std::string> mentioned;
    for (auto &viewer : store::topic_viewer_ids(db, message.topic_id)) {
        if (viewer == message.author_id)
            continue;
        if (const auto user = store::find_user_by_id(db, viewer);
            user && mentions_user(message.body, user->username))
            mentioned.push_back(viewer);
        // Moving the id empties `viewer`, so this has to stay after the mention check that still
        // reads it.
        readers.push_back(std::move(viewer));
    }
    store::note_new_topic_message(db, message, topic_list_preview(message.body), readers, mentioned);
}

store::topic_message post_service_topic_message(app_context &app, store::write_transaction &tx,
                                                std::string_view workspace_id, std::string_view topic_id,
                                                std::string_view author_id, std::string body) {
    store::topic_message message;
    message.id = auth::random_uuid_v4();
    message.workspace_id = std::string(workspace_id);
    message.topic_id = std::string(topic_id);
    message.author_id = std::string(author_id);
    // No client sent it; a fresh id keeps the (author, client id) pair unique.
    message.client_id = auth::random_uuid_v4();
    message.body = std::move(body);
    // Keeps times strictly increasing within the topic even if the clock stands still or is set
    // back: with the clock at 1000 and the latest message at 1005, the new one gets 1006.
    message.created_at =
        std::max<std::int64_t>(app.now_ms(), store::latest_topic_message_time(tx.db, message.topic_id) + 1);
    store::insert_topic_message(tx.db, message);
    count_unread(tx.db, message);
    relay_to_viewers(app, tx, message.topic_id, "workspace.msg.relay",
                     object{{"workspace_id", message.workspace_id},
                            {"topic_id", message.topic_id},
                            {"id", message.id},
                            {"author_id", message.author_id},
                            {"body", message.body},
                            {"reply_to", nullptr},
                            {"created_at", message.created_at}});
    return message;
}

// `message` is a copy, so the caller's own record keeps the old body. Id, author and creation time
// stay as they were; the relay therefore describes the same message with new text.
void rewrite_service_topic_message(app_context &app, store::write_transaction &tx,
                                   store::topic_message message, std::string body) {
    message.body = std::move(body);
    store::set_topic_message_body(tx.db, message.id, message.body);
    store::note_changed_topic_message(tx.db, message, topic_list_preview(message.body));
    relay_to_viewers(app, tx, message.topic_id, "workspace.msg.edit.relay", edit_relay(message));
}

} // namespace zev::server::api
