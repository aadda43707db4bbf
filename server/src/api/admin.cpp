// The administrator console's reading side and the list of administrators: who is calling,
// the service's counts, users page by page, and granting and revoking the admin flag.
#include "store/admin.h"

#include "api/admin_common.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace zev::server::api {
namespace {

using boost::json::object;

object usage_json(const store::blob_usage &usage) {
    return object{{"count", usage.count}, {"bytes", usage.bytes}};
}

object uploads_json(const store::upload_usage &uploads) {
    return object{{"attachment_blobs", usage_json(uploads.attachment)},
                  {"dm_blobs", usage_json(uploads.dm)},
                  {"workspace_blobs", usage_json(uploads.workspace)},
                  {"vault_blobs", usage_json(uploads.vault)}};
}

// A user with several open sockets counts once in users and once per socket in connections.
struct socket_counts {
    std::int64_t users = 0;
    std::int64_t connections = 0;
};

// Takes the realtime state's mutex for the whole count, so both numbers describe the same moment.
// For example, two live sockets of one user, one expired socket of another and three
// unauthenticated connections give users 1 and connections 5.
socket_counts count_sockets(app_context &app) {
    auto &state = realtime::state_of(app);
    const std::lock_guard lock(state.mutex);
    std::set<std::string> users;
    socket_counts out;
    for (const auto &[user_id, socket] : state.by_user) {
        // An entry can outlive its socket; skipping it here keeps a user whose sockets are all
        // gone from counting as online.
        if (socket.expired())
            continue;
        users.insert(user_id);
        ++out.connections;
    }
    // Sockets that have not signed in yet have no user id, so they add to the connections but not
    // to the users.
    for (const auto &[address, count] : state.unauthenticated_by_address)
        out.connections += count;
    out.users = static_cast<std::int64_t>(users.size());
    return out;
}

// Answers any signed-in user, with is_admin false for an ordinary one instead of a refusal. It
// reads the user from the context, so its route must demand a session.
net::awaitable<response> me(request_context &ctx) {
    const auto &user = ctx.user();
    co_return json_response(
        http::status::ok, object{{"is_admin", ctx.app.is_administrator(user)}, {"username", user.username}});
}

net::awaitable<response> overview(request_context &ctx) {
    auto &app = ctx.app;
    // The database counts come from one read, but the sockets are counted after it, so the two
    // parts of the answer can be a moment apart.
    const auto counts =
        app.db.read([&](store::connection &db) { return store::count_service(db, app.now_ms()); });
    const auto sockets = count_sockets(app);
    // The stand-in runs no AI ledger and no router: their counts stay zero.
    co_return json_response(
        http::status::ok,
        object{
            {"human_users", counts.human_users},
            {"bot_users", counts.bot_users},
            {"registrations_last_7d", counts.registrations_last_7d},
            {"registration_invites_pending", counts.invites_pending},
            {"realtime",
             object{{"online_users", sockets.users}, {"websocket_connections", sockets.connections}}},
            {"messages",
             object{{"dm", counts.dm_messages}, {"workspace", 0}, {"vault", 0}, {"ai", counts.ai_messages}}},
            {"uploads", uploads_json(counts.uploads)},
            {"ai_dm_ledger", object{{"credits_spent_24h", 0},
                                    {"credits_spent_7d", 0},
                                    {"image_gen_http_events_7d", 0},
                                    {"image_generations_via_bot_7d", 0},
                                    {"image_upscale_7d", object{{"x2", 0}, {"x3", 0}, {"x4", 0}}}}},
            {"ai_router",
             object{{"decisions_7d", object{{"total", 0}, {"chat", 0}, {"escalate", 0}, {"error", 0}}}}}});
}

// A whole number from the query within [low, high], `fallback` when absent, nothing when malformed.
std::optional<int> query_number(const request_context &ctx, std::string_view key, int fallback, int low,
                                int high) {
    const auto text = ctx.query(key);
    if (!text)
        return fallback;
    // Parsed as a wider type than the result, so a large value such as 5000000000 still reaches
    // the clamp instead of failing as an int.
    long long value = 0;
    const auto *end = text->data() + text->size();
    auto [stop, ec] = std::from_chars(text->data(), end, value);
    // The whole text must be a number: an empty value, "12abc", "+5" or one too large for long
    // long counts as malformed.
    if (ec != std::errc{} || stop != end)
        return std::nullopt;
    // Out-of-range numbers are pulled to the nearest bound, not refused: with limits 1 to 100,
    // "500" gives 100 and "-3" gives 1. Clamping before the cast keeps the value within int.
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

net::awaitable<response> users(request_context &ctx) {
    // A missing parameter falls back to 50 or 0, so an empty optional here means only malformed
    // text, which is answered with the parameter's name.
    const auto limit = query_number(ctx, "limit", 50, 1, 100);
    const auto offset = query_number(ctx, "offset", 0, 0, 1'000'000'000);
    if (!limit)
        co_return invalid_input("limit");
    if (!offset)
        co_return invalid_input("offset");
    auto &app = ctx.app;
    // The page and the total are fetched in the same read. The total covers more than this page,
    // so a client can work out whether further pages remain.
    const auto [rows, total] = app.db.read([&](store::connection &db) {
        return std::pair{store::users_page(db, *limit, *offset), store::count_accounts(db)};
    });
    boost::json::array list;
    for (const auto &row : rows) {
        // Last-seen times come from the realtime side, not from the row, and are asked for after
        // the database read has finished. A user without one gets null.
        const auto last_seen = realtime::last_seen_of(app, row.id);
        list.push_back(
            object{{"id", row.id},
                   {"username", row.username},
                   {"email", row.email ? boost::json::value(*row.email) : boost::json::value(nullptr)},
                   {"is_bot", row.is_bot},
                   {"messages",
                    object{{"dm", row.dm_sent}, {"workspace", 0}, {"vault", 0}, {"ai_user", row.ai_sent}}},
                   {"uploads", uploads_json(row.uploads)},
                   {"last_seen",
                    last_seen ? boost::json::value(iso_time(*last_seen)) : boost::json::value(nullptr)}});
    }
    // Echoes the limit and offset after clamping, so a request for 500 rows shows a limit of 100.
    co_return json_response(
        http::status::ok,
        object{{"users", std::move(list)}, {"total", total}, {"limit", *limit}, {"offset", *offset}});
}

// The names from the configuration are passed along with the database, because administrators come
// from two sources: the stored flag and the settings.
boost::json::array admins_json(app_context &app) {
    const auto rows =
        app.db.read([&](store::connection &db) { return store::admins(db, app.config.admin_usernames); });
    boost::json::array list;
    for (const auto &row : rows)
        list.push_back(
            object{{"id", row.id},
                   {"username", row.username},
                   {"email", row.email ? boost::json::value(*row.email) : boost::json::value(nullptr)}});
    return list;
}

net::awaitable<response> list_admins(request_context &ctx) {
    co_return json_response(http::status::ok, object{{"admins", admins_json(ctx.app)}});
}

net::awaitable<response> grant(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto person = named_person(ctx.app, body, "username");
    if (auto *refused = std::get_if<response>(&person))
        co_return std::move(*refused);
    const auto &user = std::get<store::user_record>(person);
    // Sets the flag to true whatever it was before, so granting it to someone who already has it
    // succeeds with the same answer.
    ctx.app.db.write([&](store::write_transaction &tx) { store::set_admin_flag(tx.db, user.id, true); });
    co_return json_response(http::status::ok, object{{"username", user.username}});
}

net::awaitable<response> revoke(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto &app = ctx.app;
    auto person = named_person(app, body, "username");
    if (auto *refused = std::get_if<response>(&person))
        co_return std::move(*refused);
    const auto &user = std::get<store::user_record>(person);
    const auto &listed = app.config.admin_usernames;
    // Clearing the stored flag would not remove someone named in the settings, so the request is
    // refused before anything is written.
    if (std::find(listed.begin(), listed.end(), user.username) != listed.end())
        co_return error_response(http::status::conflict, "ADMIN_FROM_SETTINGS",
                                 "Администратор задан в настройках сервера");
    // The check and the change in one write, so two revokes cannot both pass it.
    const bool revoked = app.db.write([&](store::write_transaction &tx) {
        // The flag is cleared first and the remaining administrators are counted afterwards, so
        // the count already reflects the change.
        store::set_admin_flag(tx.db, user.id, false);
        if (store::admins(tx.db, listed).empty()) {
            // Puts back the value the user had, not simply true, because the named person may not
            // have held the flag at all. This happens in the same write as the clearing.
            store::set_admin_flag(tx.db, user.id, user.is_admin);
            return false;
        }
        return true;
    });
    if (!revoked)
        co_return error_response(http::status::conflict, "LAST_ADMIN",
                                 "Нельзя отозвать права у последнего администратора");
    co_return json_response(http::status::ok, object{{"username", user.username}});
}

} // namespace

void add_admin_routes(app_context &app) {
    // Only this route is open to any signed-in user; the other five require administrator access.
    // Handlers that use ctx.user() must not assume a user on those, since the emergency credential
    // passes without one.
    app.routes.add(http::verb::get, "/api/admin/me", access::signed_in, me);
    app.routes.add(http::verb::get, "/api/admin/overview", access::administrator, overview);
    app.routes.add(http::verb::get, "/api/admin/users", access::administrator, users);
    app.routes.add(http::verb::get, "/api/admin/admins", access::administrator, list_admins);
    app.routes.add(http::verb::post, "/api/admin/admins/grant", access::administrator, grant);
    app.routes.add(http::verb::post, "/api/admin/admins/revoke", access::administrator, revoke);
}

} // namespace zev::server::api
