// Reading direct messages: a conversation's history in pages, messages by id, and the sync
// feed that replays a user's events after a cursor.
#include "api/dm_records.h"
#include "api/routes.h"
#include "http/app.h"
#include "http/request_context.h"
#include "http/response.h"
#include "realtime/frames.h"

#include <charconv>
#include <cmath>

namespace zev::server::api {
namespace {

using boost::json::object;

constexpr int max_page = 500;
constexpr std::size_t max_ids = 100;

// A whole number from the query, or nothing when absent; a malformed value is an error.
struct number_query {
    std::optional<std::int64_t> value;
    bool valid = true;
};

number_query read_number(const request_context &ctx, std::string_view key) {
    const auto text = ctx.query(key);
    if (!text)
        return {};
    double value = 0;
    const auto *end = text->data() + text->size();
    auto [stop, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc{} || stop != end || !std::isfinite(value) || std::fabs(value) > 9e15)
        return {std::nullopt, false};
    return {static_cast<std::int64_t>(std::floor(value)), true};
}

std::optional<int> page_limit(const request_context &ctx, int fallback) {
    const auto limit = read_number(ctx, "limit");
    if (!limit.valid)
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(limit.value.value_or(fallback), 1, max_page));
}

std::optional<std::vector<std::string>> id_list(std::string_view text) {
    std::vector<std::string> ids;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text.substr(0, comma);
        if (!realtime::is_uuid_text(part) || ids.size() == max_ids)
            return std::nullopt;
        ids.emplace_back(part);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

boost::json::array to_json(const std::vector<store::dm_message> &messages) {
    boost::json::array out;
    for (const auto &m : messages)
        out.push_back(dm_message_json(m));
    return out;
}

net::awaitable<response> history(request_context &ctx) {
    const auto &peer_id = ctx.params.at("peer_id");
    if (!realtime::is_uuid_text(peer_id))
        co_return invalid_input("peer_id");
    const auto &me = ctx.user().id;
    if (const auto ids_text = ctx.query("ids")) {
        const auto ids = id_list(*ids_text);
        if (!ids)
            co_return invalid_input("ids");
        auto found = ctx.app.db.read(
            [&](store::connection &db) { return store::dm_messages_by_ids(db, me, peer_id, *ids); });
        co_return json_response(http::status::ok, object{{"peer_id", peer_id}, {"messages", to_json(found)}});
    }
    const auto limit = page_limit(ctx, 100);
    const auto before = read_number(ctx, "before");
    const auto before_id = ctx.query("before_id");
    if (!limit)
        co_return invalid_input("limit");
    if (!before.valid || before.value.has_value() != before_id.has_value() ||
        (before_id && !realtime::is_uuid_text(*before_id)))
        co_return invalid_input("before");
    std::optional<store::history_cursor> cursor;
    if (before.value)
        cursor = store::history_cursor{*before.value, *before_id};
    auto page = ctx.app.db.read(
        [&](store::connection &db) { return store::dm_history(db, me, peer_id, *limit, cursor); });
    co_return json_response(http::status::ok, object{{"peer_id", peer_id}, {"messages", to_json(page)}});
}

net::awaitable<response> sync(request_context &ctx) {
    const auto after = read_number(ctx, "after");
    const auto limit = page_limit(ctx, 100);
    if (!after.valid)
        co_return invalid_input("after");
    if (!limit)
        co_return invalid_input("limit");
    const auto &me = ctx.user().id;
    object answer = ctx.app.db.read([&](store::connection &db) {
        const auto events = store::dm_events_after(db, me, std::max<std::int64_t>(0, after.value.value_or(0)), *limit);
        boost::json::array event_list;
        object messages;
        for (const auto &event : events) {
            event_list.push_back(object{{"seq", event.seq}, {"message_id", event.message_id}, {"event", event.event}});
            if (messages.contains(event.message_id))
                continue;
            auto message = store::find_dm_message(db, event.message_id);
            if (message && (message->from_id == me || message->to_id == me))
                messages[event.message_id] = dm_message_json(*message);
        }
        return object{{"events", std::move(event_list)}, {"messages", std::move(messages)}};
    });
    co_return json_response(http::status::ok, answer);
}

} // namespace

void add_direct_message_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/messages/:peer_id", access::signed_in, history);
    app.routes.add(http::verb::get, "/api/sync", access::signed_in, sync);
    add_direct_message_frames(app);
}

} // namespace zev::server::api
