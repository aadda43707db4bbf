// The contact graph on the socket: whom a user's presence reaches, the contact records and
// pending requests of auth.ok and contacts.list, the request and accept frames; and removing a
// contact. The caller is always the authenticated
// socket's or token's user, never a member of the payload.
#include "api/account_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "realtime/ws_session.h"
#include "store/contacts.h"
#include "store/users.h"

#include <utility>

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;

constexpr int requests_per_hour = 30;
// The news channel stays: nobody removes it from their contacts.
constexpr std::string_view news_channel_id = "00000000-0000-4000-8000-000000000001";

// The shape clients get for a contact. The key and avatar members are sent as null, and
// `last_seen` is null when there is no known time; the keys themselves stay present.
object contact_record(app_context &app, const store::contact_row &row) {
    const auto last_seen = realtime::last_seen_of(app, row.user_id);
    return object{
        {"user_id", row.user_id},
        {"username", row.username},
        {"public_key_x", nullptr},
        {"last_seen", last_seen ? boost::json::value(iso_time(*last_seen)) : boost::json::value(nullptr)},
        {"avatar", nullptr},
        {"avatar_url", nullptr},
        {"created_at", iso_time(row.created_at)},
    };
}

// The rows are read first and the transaction is over before contact_record asks the realtime
// state for each contact's last-seen time.
array contact_records(app_context &app, const std::string &user_id) {
    const auto rows = app.db.read([&](store::connection &db) { return store::list_contacts(db, user_id); });
    array out;
    for (const auto &row : rows)
        out.push_back(contact_record(app, row));
    return out;
}

array incoming_requests(app_context &app, const std::string &user_id) {
    const auto rows = app.db.read([&](store::connection &db) { return store::incoming_requests(db, user_id); });
    array out;
    for (const auto &row : rows)
        out.push_back(object{{"from_id", row.from_id}, {"username", row.username}});
    return out;
}

// Contacts and requests come from two separate reads, so a change between them can show in one
// list and not in the other.
object contacts_list(app_context &app, const std::string &user_id) {
    return object{{"contacts", contact_records(app, user_id)},
                  {"incoming_contact_requests", incoming_requests(app, user_id)}};
}

// The pointer leads into `payload` and is valid only as long as that is; null stands for a missing
// key or a value that is not a string.
const boost::json::string *text_member(const object &payload, std::string_view key) {
    const auto *value = payload.if_contains(key);
    return value && value->is_string() ? &value->as_string() : nullptr;
}

// Passes on the frame's id, so the error can be matched to the frame that caused it.
void refuse(realtime::frame_context &ctx, std::string_view code, std::string_view message) {
    ctx.origin->send_error(code, message, ctx.frame_id);
}

// Handles a request to become a contact. The transaction only works out an outcome; frames are
// sent after it returns, so nobody is told of a request before it is written.
void on_request(realtime::frame_context &ctx, const object &payload) {
    auto &app = ctx.app;
    const auto *username = text_member(payload, "username");
    if (!username) {
        refuse(ctx, "INVALID_INPUT", "username");
        return;
    }
    // Counted per user and after the username check: a frame without a name costs nothing, but a
    // name that turns out not to exist uses one of the 30 tries an hour.
    if (!app.within_rate_limit("contacts.request:" + ctx.user_id, requests_per_hour, std::chrono::hours(1))) {
        refuse(ctx, "RATE_LIMIT", "too many contact requests");
        return;
    }
    const auto name = normalize_username(std::string_view(*username));
    enum class outcome { not_found, oneself, already, requested };
    std::string target_id;
    const auto result = app.db.write([&](store::write_transaction &tx) {
        const auto target = store::find_user_by_username(tx.db, name);
        // Bots and deleted accounts are answered like names that do not exist.
        if (!target || target->is_bot || target->deleted)
            return outcome::not_found;
        if (target->id == ctx.user_id)
            return outcome::oneself;
        // Kept outside the lambda because the notification below needs the id once `target` is
        // gone.
        target_id = target->id;
        if (store::are_contacts(tx.db, ctx.user_id, target->id))
            return outcome::already;
        store::add_request(tx.db, ctx.user_id, target->id, app.now_ms());
        return outcome::requested;
    });
    if (result == outcome::not_found) {
        refuse(ctx, "USER_NOT_FOUND", "no such user");
        return;
    }
    if (result == outcome::oneself) {
        refuse(ctx, "INVALID_INPUT", "a request to oneself");
        return;
    }
    // Reached by both remaining outcomes: someone who is already a contact gets the same
    // confirmation, but only a new request notifies the other person.
    ctx.origin->send_frame("contacts.request_ok", object{});
    if (result == outcome::requested) {
        const auto me = app.db.read([&](store::connection &db) { return store::find_user_by_id(db, ctx.user_id); });
        realtime::publish(app, target_id, "contacts.request_notify",
                          object{{"from_id", ctx.user_id}, {"username", me ? me->username : std::string()}});
    }
}

// Turns a pending request into a contact pair. Both directions are read back inside the
// transaction, because each side is sent the other as its own contact record.
void on_accept(realtime::frame_context &ctx, const object &payload) {
    auto &app = ctx.app;
    const auto *from = text_member(payload, "from_id");
    if (!from) {
        refuse(ctx, "INVALID_INPUT", "from_id");
        return;
    }
    const std::string from_id(*from);
    struct made {
        store::contact_row for_caller; // the requester, as the caller's contact
        store::contact_row for_requester;
    };
    const auto contacts = app.db.write([&](store::write_transaction &tx) -> std::optional<made> {
        // The order of the ids matters: the request must run from `from_id` to the caller. With
        // the two swapped, a user could accept the request they sent themselves.
        if (!store::has_request(tx.db, from_id, ctx.user_id))
            return std::nullopt;
        // Adding the pair and dropping the requests share one transaction, so no other reader sees
        // the pair made with its request still pending.
        store::add_contact_pair(tx.db, ctx.user_id, from_id, app.now_ms());
        store::delete_requests_between(tx.db, ctx.user_id, from_id);
        auto a = store::find_contact(tx.db, ctx.user_id, from_id);
        auto b = store::find_contact(tx.db, from_id, ctx.user_id);
        if (!a || !b)
            return std::nullopt;
        return made{std::move(*a), std::move(*b)};
    });
    if (!contacts) {
        refuse(ctx, "NOT_FOUND", "no such request");
        return;
    }
    ctx.origin->send_frame("contacts.accept_ok", object{});
    // Addressed to the caller's user id, not to the socket the frame came from, which has had its
    // own confirmation above.
    realtime::publish(app, ctx.user_id, "contacts.accepted", object{{"contact", contact_record(app, contacts->for_caller)}});
    realtime::publish(app, from_id, "contacts.accepted", object{{"contact", contact_record(app, contacts->for_requester)}});
    // New contacts learn who of them is around now, as a login would have told them.
    for (const auto &[to, about] : {std::pair{ctx.user_id, from_id}, std::pair{from_id, ctx.user_id}}) {
        const auto status = realtime::presence_of(app, about);
        if (status != "offline")
            realtime::publish(app, to, "presence.update", object{{"user_id", about}, {"status", status}});
    }
}

net::awaitable<response> delete_contact(request_context &ctx) {
    auto &app = ctx.app;
    const auto &me = ctx.user().id;
    const auto other = ctx.params.at("user_id");
    // The news channel's id ends the condition before the database is touched and gets the same
    // NOT_FOUND as someone who is no contact. For others, requests between the two go in the same
    // transaction as the pair, so an old one cannot be accepted after the removal.
    const bool removed = other != news_channel_id && app.db.write([&](store::write_transaction &tx) {
        const bool was_contact = store::remove_contact_pair(tx.db, me, other);
        store::delete_requests_between(tx.db, me, other);
        return was_contact;
    });
    if (!removed)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    // Both people get their whole list anew, not a removal notice, so each must be built for its
    // own user.
    for (const auto &user : {me, other})
        realtime::publish(app, user, "contacts.list", contacts_list(app, user));
    co_return json_response(http::status::ok, object{{"ok", true}});
}

} // namespace

void add_contact_routes(app_context &app) {
    app.routes.add(http::verb::delete_, "/api/contacts/:user_id", access::signed_in, delete_contact);
}

// Fills in the realtime layer's hooks, which is how the socket side reaches this code without a
// route. The handler keys are the frame types and must match what clients send.
void add_contact_hooks(app_context &app) {
    auto &hooks = realtime::state_of(app).hooks;
    // Gives only the ids, so it leaves out the last-seen lookups that contact_records makes for
    // each row.
    hooks.contact_ids = [](app_context &a, const std::string &user_id) {
        const auto rows = a.db.read([&](store::connection &db) { return store::list_contacts(db, user_id); });
        std::vector<std::string> ids;
        for (const auto &row : rows)
            ids.push_back(row.user_id);
        return ids;
    };
    hooks.contact_records = contact_records;
    hooks.incoming_requests = incoming_requests;
    hooks.handlers["contacts.request"] = on_request;
    hooks.handlers["contacts.accept"] = on_accept;
}

} // namespace zev::server::api
