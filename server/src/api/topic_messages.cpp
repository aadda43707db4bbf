// Reading a topic's messages: history pages (oldest first within the page) and messages by id,
// with the reactions as the caller sees them. Sending and changing them are socket frames
// (topic_frames.cpp).
#include "api/history_query.h"
#include "api/routes.h"
#include "api/topic_message_records.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/pins.h"
#include "store/users.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// Handed to read_page_request as the upper bound of a page, beside the 100 that is its other
// argument.
constexpr int max_page = 200;

// A request that read_page_request refuses is answered before the database is touched. Everything
// after that runs in one read: the caller's right to the topic is settled first, and rows are
// fetched only once it holds.
net::awaitable<response> topic_history(request_context &ctx) {
    auto request = read_page_request(ctx, 100, max_page);
    if (auto *refused = std::get_if<response>(&request))
        co_return std::move(*refused);
    const auto &query = std::get<page_request>(request);
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &topic_id = ctx.params.at("topic_id");
    const auto &user_id = ctx.user().id;
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        const auto place = topic_place_of(db, workspace_id, topic_id, user_id);
        if (const auto *refusal = std::get_if<topic_refusal>(&place))
            return topic_refusal_response(*refusal);
        // A request by ids ignores limit and cursor; those two matter only when no ids were given.
        const auto page = query.ids ? store::topic_messages_by_ids(db, topic_id, *query.ids)
                                    : store::topic_history(db, topic_id, query.limit, query.cursor);
        std::vector<std::string> ids;
        for (const auto &m : page)
            ids.push_back(m.id);
        // One lookup covers the reactions of the whole page. A message without an entry in the
        // result gets an empty list below, so its record is still built the same way.
        const auto reactions = store::reactions_of(db, ids, user_id);
        boost::json::array messages;
        for (const auto &m : page) {
            const auto found = reactions.find(m.id);
            messages.push_back(topic_message_json(m, found == reactions.end() ? std::vector<store::reaction_summary>{}
                                                                              : found->second));
        }
        return json_response(http::status::ok, object{{"workspace_id", workspace_id},
                                                      {"topic_id", topic_id},
                                                      {"messages", std::move(messages)}});
    });
}

} // namespace

void add_topic_message_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/workspaces/:workspace_id/topics/:topic_id/messages", access::signed_in,
                   topic_history);
    // Gives the pin code its view of a topic message without a dependency on this area. A deleted
    // message counts as not found, so its tombstone body is not handed out as a summary. When the
    // author's account cannot be found the name stays empty, but the author id is still filled in.
    app.pin_lookups.topic_message = [](store::connection &db, std::string_view topic_id,
                                       std::string_view message_id) -> std::optional<store::pinned_message_summary> {
        const auto message = store::find_topic_message(db, topic_id, message_id);
        if (!message || message->deleted)
            return std::nullopt;
        const auto author = store::find_user_by_id(db, message->author_id);
        return store::pinned_message_summary{message->created_at, message->body,
                                             author ? std::optional(author->username) : std::nullopt,
                                             message->author_id};
    };
    // The frames register socket handlers, so this whole function has to run after
    // realtime::install.
    add_topic_message_frames(app);
}

} // namespace zev::server::api
