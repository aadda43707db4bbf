// The workspace search: the messages of the topics the caller may see whose searchable text holds
// the query, in any letter case, newest first, a page at a time. The query is compared as plain
// text in this program (never as a SQL pattern), so "%" and "_" find themselves.
#include "api/history_query.h"
#include "api/routes.h"
#include "api/search_text.h"
#include "api/workspace_records.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/message_search.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

constexpr int default_limit = 20;
constexpr int max_limit = 50;
// Counted in code points, not bytes, so 200 Cyrillic letters pass although they take 400 bytes.
constexpr std::size_t max_query_code_points = 200;

// Returns a view into the argument, so the caller must keep that text alive. For " ab " the first
// kept index is 1 and the last is 2, giving a length of 2 - 1 + 1 = 2.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The board id is given only for a kanban topic that has one; in other cases the key stays, with
// null.
object hit_json(const store::search_candidate &hit) {
    const auto &m = hit.message;
    const bool is_board = hit.topic_type == "kanban" && hit.board_id;
    return object{{"id", m.id},
                  {"topic_id", m.topic_id},
                  {"topic_name", hit.topic_name},
                  {"topic_type", hit.topic_type},
                  {"board_id", is_board ? boost::json::value(*hit.board_id) : boost::json::value(nullptr)},
                  {"author_id", m.author_id},
                  {"body", m.body},
                  {"created_at", m.created_at}};
}

net::awaitable<response> search_messages(request_context &ctx) {
    // Kept in its own variable because the trimmed query is a view into it.
    const auto raw_query = ctx.query("q").value_or(std::string());
    const auto query = trimmed(raw_query);
    // Measured after trimming, so a query of blanks alone has length 0 and is refused.
    const auto length = code_point_count(query);
    if (length == 0 || length > max_query_code_points)
        co_return invalid_input("q");
    const auto limit_param = read_number(ctx, "limit");
    if (!limit_param.valid)
        co_return invalid_input("limit");
    // A number out of range is pulled in, not refused: 0 becomes 1, 500 becomes 50, and no limit
    // means 20. The lower bound of 1 also matters for the cursor below.
    const auto limit = static_cast<std::size_t>(std::clamp<std::int64_t>(limit_param.value.value_or(default_limit), 1, max_limit));
    auto cursor = read_cursor(ctx);
    if (auto *refused = std::get_if<response>(&cursor))
        co_return std::move(*refused);
    const auto topic_id = ctx.query("topic_id");
    const auto &workspace_id = ctx.params.at("workspace_id");
    // The query is folded once here, and each message goes through the same folding, so letter
    // case cannot decide a match.
    const auto needle = folded_case(query);

    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, ctx.user().id);
        // A topic the caller may not see is answered as one that is not there.
        if (topic_id && !store::find_visible_topic(db, workspace_id, *topic_id, caller.viewer()))
            return error_response(http::status::not_found, "NOT_FOUND");
        std::vector<store::search_candidate> hits;
        bool has_more = false;
        // Without a topic id the walk is not narrowed to one topic. It holds a view of the topic
        // id, which must stay alive until the walk ends.
        const store::search_walk walk{workspace_id, caller.viewer(),
                                      topic_id ? std::optional<std::string_view>(*topic_id) : std::nullopt,
                                      std::get<std::optional<store::history_cursor>>(cursor)};
        // The callback returns true to go on and false to stop. Messages that do not match are
        // passed over without counting towards the limit.
        store::walk_searchable_messages(db, walk, [&](store::search_candidate &&candidate) {
            if (folded_case(searchable_text(candidate.message.body)).find(needle) == std::string::npos)
                return true;
            // One match beyond the page proves there is more. With a limit of 20, the 21st match
            // sets the flag and is dropped; exactly 20 matches leave it false.
            if (hits.size() == limit) {
                has_more = true;
                return false;
            }
            hits.push_back(std::move(candidate));
            return true;
        });
        boost::json::array messages;
        for (const auto &hit : hits)
            messages.push_back(hit_json(hit));
        // The cursor is the last message returned, not the dropped one, so the dropped match is
        // still ahead of the next page. Since the limit is at least 1, hits cannot be empty when
        // has_more is set.
        const auto *last = has_more ? &hits.back().message : nullptr;
        return json_response(
            http::status::ok,
            object{{"workspace_id", workspace_id},
                   {"query", query},
                   {"messages", std::move(messages)},
                   {"has_more", has_more},
                   {"next_before", last ? boost::json::value(last->created_at) : boost::json::value(nullptr)},
                   {"next_before_id", last ? boost::json::value(last->id) : boost::json::value(nullptr)}});
    });
}

} // namespace

void add_message_search_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/workspaces/:workspace_id/messages/search", access::signed_in,
                   search_messages);
}

} // namespace zev::server::api
