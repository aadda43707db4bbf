// Reading direct messages: a conversation's history in pages, messages by id, and the sync
// feed that replays a user's events after a cursor.
#include "api/dm_records.h"
#include "api/history_query.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/request_context.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "store/pins.h"
#include "store/users.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

constexpr int max_page = 500;

// Yields nothing only when the parameter isn't a valid number. A missing one becomes `fallback`,
// and one out of range is pulled in instead of refused: 0 gives 1 and 9000 gives 500. The clamp
// works on 64 bits before the cast, so a huge value can't wrap around.
std::optional<int> page_limit(const request_context &ctx, int fallback) {
    const auto limit = read_number(ctx, "limit");
    if (!limit.valid)
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(limit.value.value_or(fallback), 1, max_page));
}

boost::json::array to_json(const std::vector<store::dm_message> &messages) {
    boost::json::array out;
    for (const auto &m : messages)
        out.push_back(dm_message_json(m));
    return out;
}

// Serves two kinds of request through one route: a page of the conversation, or particular
// messages by id. Both queries are given the caller and the peer.
net::awaitable<response> history(request_context &ctx) {
    const auto &peer_id = ctx.params.at("peer_id");
    if (!realtime::is_uuid_text(peer_id))
        co_return invalid_input("peer_id");
    const auto &me = ctx.user().id;
    auto request = read_page_request(ctx, 100, max_page);
    if (auto *refused = std::get_if<response>(&request))
        co_return std::move(*refused);
    const auto &query = std::get<page_request>(request);
    // Once ids are given, limit and cursor play no part.
    auto page = ctx.app.db.read([&](store::connection &db) {
        return query.ids ? store::dm_messages_by_ids(db, me, peer_id, *query.ids)
                         : store::dm_history(db, me, peer_id, query.limit, query.cursor);
    });
    co_return json_response(http::status::ok, object{{"peer_id", peer_id}, {"messages", to_json(page)}});
}

// Answers with two parts: the events in order, and a map from message id to record for the
// messages they name. A record shows the message as it is now, not as it was at the time of the
// event.
net::awaitable<response> sync(request_context &ctx) {
    const auto after = read_number(ctx, "after");
    const auto limit = page_limit(ctx, 100);
    if (!after.valid)
        co_return invalid_input("after");
    if (!limit)
        co_return invalid_input("limit");
    const auto &me = ctx.user().id;
    object answer = ctx.app.db.read([&](store::connection &db) {
        // A missing or negative cursor starts from the beginning.
        const auto events = store::dm_events_after(db, me, std::max<std::int64_t>(0, after.value.value_or(0)), *limit);
        boost::json::array event_list;
        object messages;
        for (const auto &event : events) {
            event_list.push_back(object{{"seq", event.seq}, {"message_id", event.message_id}, {"event", event.event}});
            // Several events may concern one message: created, edited and read make three entries
            // in the list but need just one record.
            if (messages.contains(event.message_id))
                continue;
            // The event stays in the list even when its message is gone or the caller is not one
            // of its two participants; then the map simply has no record for it, and clients must
            // cope with that.
            auto message = store::find_dm_message(db, event.message_id);
            if (message && (message->from_id == me || message->to_id == me))
                messages[event.message_id] = dm_message_json(*message);
        }
        return object{{"events", std::move(event_list)}, {"messages", std::move(messages)}};
    });
    co_return json_response(http::status::ok, answer);
}

} // namespace

// Also installs the lookup that pins use for direct messages and the socket frame handlers, so
// this one call sets up all of direct messaging.
void add_direct_message_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/messages/:peer_id", access::signed_in, history);
    app.routes.add(http::verb::get, "/api/sync", access::signed_in, sync);
    // Only a message of this very pair: an id from another chat must not lend its text to a pin.
    app.pin_lookups.direct_message = [](store::connection &db, std::string_view user_a, std::string_view user_b,
                                        std::string_view message_id) -> std::optional<store::pinned_message_summary> {
        const auto message = store::find_dm_message(db, message_id);
        // A deleted message yields no summary, so its text can't live on through a pin.
        if (!message || message->deleted)
            return std::nullopt;
        // The two users may come in either order, as a conversation has no first and second side.
        const bool of_pair = (message->from_id == user_a && message->to_id == user_b) ||
                             (message->from_id == user_b && message->to_id == user_a);
        if (!of_pair)
            return std::nullopt;
        // The author's record may be missing; the summary then has no username but still carries
        // the author's id.
        const auto author = store::find_user_by_id(db, message->from_id);
        return store::pinned_message_summary{message->created_at, message->body,
                                             author ? std::optional(author->username) : std::nullopt,
                                             message->from_id};
    };
    add_direct_message_frames(app);
}

} // namespace zev::server::api
