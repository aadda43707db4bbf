// The user's image studios: list, create, choose the active one, rename and delete. Studios are
// single-user: every route acts on the caller's own, and another user's studio reads as not found.
#include "api/body_fields.h"
#include "api/routes.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/studios.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

constexpr std::int64_t max_studios_per_user = 20;

// The single JSON shape of a studio, shared by the list and the single answers. workspace_id is
// always null, and is_default is the flag that tells the client which studio is active.
value studio_json(const store::studio_record &studio) {
    return object{{"id", studio.id},
                  {"owner_user_id", studio.owner_id},
                  {"workspace_id", nullptr},
                  {"name", studio.name},
                  {"is_default", studio.is_default},
                  {"created_at", iso_time(studio.created_at)},
                  {"updated_at", iso_time(studio.updated_at)}};
}

response studio_answer(const store::studio_record &studio) {
    return json_response(http::status::ok, object{{"studio", studio_json(studio)}});
}

response not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

// `at` throws if the parameter is absent, so call this only from handlers whose route contains
// :studio_id. The reference points into the request context and lives no longer than it.
const std::string &studio_id(const request_context &ctx) {
    return ctx.params.at("studio_id");
}

// The body's name, trimmed and 1 to 128 characters, or the refusal.
body_field<std::string> studio_name(const object &body) {
    auto typed = string_field(body, "name");
    if (auto *refusal = std::get_if<response>(&typed))
        return std::move(*refusal);
    // The first alternative is itself optional: a body without a name gives an empty one, and it
    // gets the same refusal as a name that valid_name rejects.
    const auto &text = std::get<0>(typed);
    auto name = text ? valid_name(*text) : std::nullopt;
    if (!name)
        return invalid_input("name");
    return name;
}

// A user without studios gets an empty array, not an error. The order is the one studios_of
// returns.
net::awaitable<response> list_studios(request_context &ctx) {
    const auto studios = ctx.app.db.read([&](store::connection &db) { return store::studios_of(db, ctx.user().id); });
    boost::json::array list;
    for (const auto &studio : studios)
        list.push_back(studio_json(studio));
    co_return json_response(http::status::ok, object{{"studios", std::move(list)}});
}

// The name is read and checked before the write opens. The limit, the creation time, the insert
// and the switch of the active studio then share one transaction.
net::awaitable<response> create_studio(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(name, studio_name(body));
    auto &app = ctx.app;
    const auto &owner = ctx.user().id;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // Counting in the same transaction as the insert keeps the two consistent. With 19 studios
        // the twentieth is accepted; with 20 the next is refused.
        if (store::studio_count(tx.db, owner) >= max_studios_per_user)
            return error_response(http::status::conflict, "TOO_MANY_STUDIOS", "Слишком много студий");
        // Creation times strictly increase per user, so "the newest" never depends on ids when
        // two studios are made within one millisecond.
        const auto now = app.now_ms();
        const auto newest = store::newest_studio_time(tx.db, owner);
        store::studio_record studio;
        studio.id = auth::random_uuid_v4();
        studio.owner_id = owner;
        studio.name = *name;
        // If the newest studio has time 5000 and the clock reads 5000 or less, this one gets 5001,
        // so the order survives a clock that steps back. A first studio simply takes the clock's
        // time.
        studio.created_at = newest ? std::max(now, *newest + 1) : now;
        studio.updated_at = studio.created_at;
        store::insert_studio(tx.db, studio);
        // The row must exist before it can be made active, so this follows the insert. A new
        // studio thereby takes over as the user's active one.
        store::make_studio_active(tx.db, owner, studio.id);
        // The record in memory predates the switch, so its flag is set by hand to make the answer
        // match what was stored.
        studio.is_default = true;
        return studio_answer(studio);
    });
}

net::awaitable<response> select_studio(request_context &ctx) {
    const auto &owner = ctx.user().id;
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        // Looking the studio up by id and owner together comes first, so an id belonging to
        // someone else never reaches make_studio_active.
        auto studio = store::owned_studio(tx.db, studio_id(ctx), owner);
        if (!studio)
            return not_found();
        // Selecting the studio that is already active passes through the same steps and gives the
        // same answer.
        store::make_studio_active(tx.db, owner, studio->id);
        studio->is_default = true;
        return studio_answer(*studio);
    });
}

// Changes the name and updated_at only; the active flag and creation time in the answer are those
// just read. Another studio of the user with the same name is not checked for here.
net::awaitable<response> rename_studio(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(name, studio_name(body));
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        auto studio = store::owned_studio(tx.db, studio_id(ctx), ctx.user().id);
        if (!studio)
            return not_found();
        // The record is changed first and its fields are then passed to the store, so the answer
        // and the row carry the same name and time.
        studio->name = *name;
        studio->updated_at = app.now_ms();
        store::rename_studio(tx.db, studio->id, studio->name, studio->updated_at);
        return studio_answer(*studio);
    });
}

net::awaitable<response> delete_studio(request_context &ctx) {
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        const auto studio = store::owned_studio(tx.db, studio_id(ctx), ctx.user().id);
        if (!studio)
            return not_found();
        // The store gets the whole record, is_default included, rather than just the id. This
        // handler does not itself choose another active studio.
        store::delete_studio(tx.db, *studio);
        return ok_response();
    });
}

} // namespace

// The handlers rely on ctx.user(), so each of these routes needs the signed_in level.
void add_studio_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/studio/studios", access::signed_in, list_studios);
    app.routes.add(http::verb::post, "/api/studio/studios", access::signed_in, create_studio);
    app.routes.add(http::verb::post, "/api/studio/studios/:studio_id/select", access::signed_in, select_studio);
    app.routes.add(http::verb::patch, "/api/studio/studios/:studio_id", access::signed_in, rename_studio);
    app.routes.add(http::verb::delete_, "/api/studio/studios/:studio_id", access::signed_in, delete_studio);
}

} // namespace zev::server::api
