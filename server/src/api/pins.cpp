// Pins: a user's own (contacts, workspaces, vaults), the topics pinned for a whole workspace,
// and the pinned messages of a conversation. A pinned-message context must name a conversation
// the caller takes part in; anything else answers as if it did not exist.
#include "api/body_fields.h"
#include "api/routes.h"
#include "api/workspace_records.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "store/contacts.h"
#include "store/pins.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

// The limit is per conversation, not per user: pin_message counts by context id alone, whoever
// made the pins. It refuses once the count has reached 50, so the fiftieth pin goes in and the
// fifty-first answers TOO_MANY_PINS.
constexpr std::int64_t max_pins_per_context = 50;
// Counted in code points by cut_preview, not in bytes, so Cyrillic text at two bytes a letter
// keeps as many letters as Latin text.
constexpr std::size_t max_preview_code_points = 140;
// In bytes, as it is compared with a string's size(). parse_context allows three times this for a
// whole context id.
constexpr std::size_t max_id_length = 128;

// A thing that is missing and a thing the caller may not see get this same answer, so the reply
// does not tell whether a guessed id exists.
response not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

object pin_json(const store::pin_row &pin) {
    return object{{"entity_type", pin.entity_type}, {"entity_id", pin.entity_id}, {"pinned_at", pin.pinned_at}};
}

// may_pin has to know each type listed here. Its last branch takes whatever is left as a vault, so
// a type added here without a branch there would be checked as a vault.
bool is_entity_type(std::string_view type) {
    return type == "contact" || type == "workspace" || type == "vault";
}

// The entity is the caller's own contact, workspace or vault.
bool may_pin(app_context &app, store::connection &db, std::string_view user_id, std::string_view type,
             std::string_view entity_id) {
    // Membership in any role is enough, because the pin shows up for this user alone.
    if (type == "workspace")
        return store::find_membership(db, entity_id, user_id).has_value();
    if (type == "contact")
        return store::are_contacts(db, user_id, entity_id);
    // The lookup may be unset. Testing it first means vault pins are then refused, rather than an
    // empty function being called.
    return app.pin_lookups.owns_vault && app.pin_lookups.owns_vault(db, user_id, entity_id);
}

struct pin_target {
    std::string entity_type;
    std::string entity_id;
};

// Gives either a checked target or a finished refusal, so callers look for the response first. The
// type is checked before the id: a body wrong in both is answered for entity_type.
std::variant<pin_target, response> read_pin_target(const boost::json::object &body) {
    const auto *type = body.if_contains("entity_type");
    // The order matters: as_string() may be called only after the key is known to exist and to
    // hold a string.
    if (!type || !type->is_string() || !is_entity_type(type->as_string()))
        return invalid_input("entity_type");
    const auto *id = body.if_contains("entity_id");
    if (!id || !id->is_string() || id->as_string().empty() || id->as_string().size() > max_id_length)
        return invalid_input("entity_id");
    return pin_target{std::string(type->as_string()), std::string(id->as_string())};
}

net::awaitable<response> list_pins(request_context &ctx) {
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) {
        boost::json::array pins;
        for (const auto &pin : store::pins_of(db, user.id))
            pins.push_back(pin_json(pin));
        return json_response(http::status::ok, object{{"pins", std::move(pins)}});
    });
}

net::awaitable<response> pin(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_pin_target(body);
    // Once this test has passed, the variant can hold only a pin_target, so the std::get below
    // cannot throw.
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto target = std::get<pin_target>(std::move(read));
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // The check runs in the same transaction as the insert, so the right to pin and the pin
        // itself rest on one state of the database.
        if (!may_pin(app, tx.db, user.id, target.entity_type, target.entity_id))
            return not_found();
        // Under "pin", like a pinned message; the client reads either form.
        return json_response(http::status::ok,
                             object{{"pin", pin_json(store::pin_entity(tx.db, user.id, target.entity_type,
                                                                        target.entity_id, app.now_ms()))}});
    });
}

net::awaitable<response> unpin(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_pin_target(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto target = std::get<pin_target>(std::move(read));
    const auto &user = ctx.user();
    // No may_pin here: the delete is keyed by the caller's own id and reaches only their pins. It
    // also lets them drop the pin of a workspace they have since left or of a former contact. The
    // answer is ok whether or not there was a pin to remove.
    ctx.app.db.write([&](store::write_transaction &tx) {
        store::unpin_entity(tx.db, user.id, target.entity_type, target.entity_id);
    });
    co_return ok_response();
}

// Pinning a topic for everybody: owners and admins, on topics they can see.
net::awaitable<response> change_topic_pin(request_context &ctx, bool pinned) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(topic_id, string_field(body, "topic_id"));
    // An absent field and an empty one are refused alike. The transaction below dereferences
    // topic_id without testing it again.
    if (!topic_id || topic_id->empty())
        co_return invalid_input("topic_id");
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // Declares `caller`, whose role and viewer the next two checks use, so it has to come
        // first.
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        // The role is tested before the topic is looked up, so a member without the right gets the
        // same refusal whether or not the topic exists.
        if (!may(caller.role(), workspace_action::manage_topic))
            return error_response(http::status::forbidden, "FORBIDDEN_ADMIN");
        // This check also ties the topic to the workspace in the path: unpin_topic below receives
        // the topic id alone. An admin who cannot see the topic gets the same answer as for a
        // missing one.
        if (!store::find_visible_topic(tx.db, workspace_id, *topic_id, caller.viewer()))
            return not_found();
        // Stands before the branch so that pinning and unpinning share it, and after the checks so
        // that a refused request announces nothing. It is addressed to the workspace's members,
        // not just to those who can see the topic.
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        if (!pinned) {
            store::unpin_topic(tx.db, *topic_id);
            return ok_response();
        }
        const auto pin = store::pin_topic(tx.db, workspace_id, *topic_id, user.id, app.now_ms());
        return json_response(http::status::ok,
                             object{{"topic_id", pin.topic_id}, {"pinned_by", pin.pinned_by}, {"pinned_at", pin.pinned_at}});
    });
}

// Not a coroutine itself: it hands on the awaitable of change_topic_pin, which keeps its own copy
// of the flag.
net::awaitable<response> pin_topic(request_context &ctx) {
    return change_topic_pin(ctx, true);
}

net::awaitable<response> unpin_topic(request_context &ctx) {
    return change_topic_pin(ctx, false);
}

// A pinned-message context and what the caller's part in it allows.
struct message_context {
    std::string type; // "dm", "vault", "workspace_topic"
    // The whole id as the client sent it, prefix included. Pins are stored, counted and listed
    // under this string, so one conversation must have exactly one spelling; `first` and `second`
    // are cut from it.
    std::string id;
    // "dm": the two users; "vault": the vault; "workspace_topic": workspace and topic.
    std::string first;
    std::string second;
};

// Checks form only; takes_part decides on access. The type must agree with the prefix, so "vault"
// with "dm:a1:b2" gives nothing. For "dm" with "dm:a1:b2" the result has first "a1" and second
// "b2", while "dm:b2:a1" is refused as the wrong order and "dm:a1:a1" as a user paired with
// themselves.
std::optional<message_context> parse_context(std::string_view type, std::string_view id) {
    // Splits at the one colon allowed, with text on both sides. "a1:b2" gives "a1" and "b2";
    // ":b2", "a1:" and "a1:b2:c3" give nothing. Refusing a second colon leaves only one way to
    // read an id.
    const auto split = [](std::string_view rest) -> std::optional<std::pair<std::string, std::string>> {
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 >= rest.size() ||
            rest.find(':', colon + 1) != std::string_view::npos)
            return std::nullopt;
        return std::pair{std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 1))};
    };
    // 384 bytes. The longest regular id needs less: "dm:" or "wt:", two ids of 128 bytes and a
    // colon make 260.
    if (id.size() > 3 * max_id_length)
        return std::nullopt;
    if (type == "dm" && id.starts_with("dm:")) {
        auto users = split(id.substr(3));
        // Both users share one context: the smaller id first.
        if (!users || !(users->first < users->second))
            return std::nullopt;
        return message_context{"dm", std::string(id), users->first, users->second};
    }
    // "vault:" is six bytes long, so a size above 6 means the vault id is not empty, and searching
    // from offset 6 skips the prefix's own colon.
    if (type == "vault" && id.starts_with("vault:") && id.size() > 6 && id.find(':', 6) == std::string_view::npos)
        return message_context{"vault", std::string(id), std::string(id.substr(6)), {}};
    // "wt:w1:t9" gives workspace "w1" and topic "t9". The two parts mean different things, so
    // their order is fixed by position and not compared as for a dm.
    if (type == "workspace_topic" && id.starts_with("wt:")) {
        auto parts = split(id.substr(3));
        if (!parts)
            return std::nullopt;
        return message_context{"workspace_topic", std::string(id), parts->first, parts->second};
    }
    return std::nullopt;
}

// Whether the caller takes part in the conversation.
bool takes_part(app_context &app, store::connection &db, const message_context &context, std::string_view user_id) {
    // The context id itself names the two users, so no store read is needed. Whether they are
    // contacts is not asked.
    if (context.type == "dm")
        return context.first == user_id || context.second == user_id;
    if (context.type == "vault")
        return app.pin_lookups.owns_vault && app.pin_lookups.owns_vault(db, user_id, context.first);
    // Membership of the workspace is not enough, as the topic must also be visible to this user.
    // The membership test comes first because the viewer is built from its role.
    const auto membership = store::find_membership(db, context.first, user_id);
    return membership &&
           store::find_visible_topic(db, context.first, context.second, {user_id, membership->role == "owner"}).has_value();
}

// Looks the message up through the hook for the context's type and passes the conversation's ids
// along with the message id. An unset hook gives no message, which pin_message answers with
// NOT_FOUND.
std::optional<store::pinned_message_summary> find_message(app_context &app, store::connection &db,
                                                          const message_context &context, std::string_view message_id) {
    const auto &lookups = app.pin_lookups;
    if (context.type == "dm")
        return lookups.direct_message ? lookups.direct_message(db, context.first, context.second, message_id) : std::nullopt;
    if (context.type == "vault")
        return lookups.vault_note ? lookups.vault_note(db, context.first, message_id) : std::nullopt;
    return lookups.topic_message ? lookups.topic_message(db, context.second, message_id) : std::nullopt;
}

// Tells the conversation's people that its pins changed, once the write commits.
void announce_pins(app_context &app, store::write_transaction &tx, const message_context &context) {
    if (context.type == "vault")
        return;
    if (context.type == "dm") {
        // The context is captured by copy because the callback runs after the commit, when the
        // request that owned it may be gone. The app is captured by reference and has to outlive
        // the callback.
        tx.after_commit([&app, context] {
            const object payload{{"context_id", context.id}};
            realtime::publish(app, context.first, "dm.msgpin.relay", payload);
            realtime::publish(app, context.second, "dm.msgpin.relay", payload);
        });
        return;
    }
    // The viewers are read now, while the transaction's connection is at hand; the callback only
    // walks the finished list.
    tx.after_commit([&app, context, viewers = store::topic_viewer_ids(tx.db, context.second)] {
        const object payload{{"workspace_id", context.first}, {"topic_id", context.second}};
        for (const auto &user_id : viewers)
            realtime::publish(app, user_id, "workspace.msgpin.relay", payload);
    });
}

// The two optional fields go out as null rather than being left out, so the client finds the same
// seven keys in each pin.
object pinned_message_json(const store::pinned_message_row &pin) {
    return object{{"message_id", pin.message_id},
                  {"pinned_by", pin.pinned_by},
                  {"pinned_at", pin.pinned_at},
                  {"created_at", pin.created_at ? boost::json::value(*pin.created_at) : boost::json::value(nullptr)},
                  {"body_preview", pin.body_preview},
                  {"author_username", pin.author_username ? boost::json::value(*pin.author_username) : boost::json::value(nullptr)},
                  {"from_id", pin.from_id}};
}

// Cuts at the start of a code point, so a multi-byte UTF-8 character is never split. Text of up to
// 140 code points comes back whole.
std::string cut_preview(std::string text) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so `points` rises only
        // on the first byte of a character. With 141 two-byte letters, the last one starts at i =
        // 280 when `points` is 140, and the first 280 bytes are returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && points++ == max_preview_code_points)
            return text.substr(0, i);
    }
    return text;
}

net::awaitable<response> list_pinned_messages(request_context &ctx) {
    // A missing query parameter becomes an empty string, which parse_context refuses, so it needs
    // no check of its own.
    const auto context = parse_context(ctx.query("context_type").value_or(""), ctx.query("context_id").value_or(""));
    if (!context)
        co_return invalid_input("context_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.read([&](store::connection &db) -> response {
        // The pins below are fetched by context id alone, so this is the check that keeps other
        // people's conversations out of the answer.
        if (!takes_part(app, db, *context, user.id))
            return not_found();
        boost::json::array pins;
        for (const auto &pin : store::pinned_messages(db, context->id))
            pins.push_back(pinned_message_json(pin));
        return json_response(http::status::ok, object{{"pins", std::move(pins)}});
    });
}

struct message_pin_request {
    message_context context;
    std::string message_id;
};

// Like read_pin_target, gives a value or a finished refusal. Any fault in the context, the type
// included, is reported under context_id.
std::variant<message_pin_request, response> read_message_pin(const boost::json::object &body) {
    const auto *type = body.if_contains("context_type");
    const auto *id = body.if_contains("context_id");
    if (!type || !type->is_string() || !id || !id->is_string())
        return invalid_input("context_id");
    auto context = parse_context(type->as_string(), id->as_string());
    if (!context)
        return invalid_input("context_id");
    const auto *message = body.if_contains("message_id");
    if (!message || !message->is_string() || message->as_string().empty() || message->as_string().size() > max_id_length)
        return invalid_input("message_id");
    return message_pin_request{std::move(*context), std::string(message->as_string())};
}

net::awaitable<response> pin_message(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_message_pin(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto request = std::get<message_pin_request>(std::move(read));
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        const auto &context = request.context;
        // Comes before everything else so that an outsider learns nothing about existing pins or
        // the limit.
        if (!takes_part(app, tx.db, context, user.id))
            return not_found();
        // Pinning twice is no error: the first pin comes back with its own pinned_by and
        // pinned_at, and nothing is written or announced. As this precedes the count, it also
        // works in a conversation that already has 50 pins.
        if (auto existing = store::find_pinned_message(tx.db, context.id, request.message_id))
            return json_response(http::status::ok, object{{"pin", pinned_message_json(*existing)}});
        const auto message = find_message(app, tx.db, context, request.message_id);
        if (!message)
            return not_found();
        if (store::count_pinned_messages(tx.db, context.id) >= max_pins_per_context)
            return error_response(http::status::conflict, "TOO_MANY_PINS", "Слишком много закреплённых сообщений");
        // The pin carries its own copy of the author, creation time and shortened text, so
        // list_pinned_messages can answer from the pin rows without asking the message hooks.
        const store::pinned_message_row pin{request.message_id, user.id, app.now_ms(), message->created_at,
                                            cut_preview(message->body_preview), message->author_username, message->from_id};
        // Only a workspace topic has a topic id to store beside the context id; dm and vault pins
        // go in without one.
        const auto topic_id = context.type == "workspace_topic" ? std::optional(context.second) : std::nullopt;
        store::insert_pinned_message(tx.db, context.id, topic_id, pin);
        announce_pins(app, tx, context);
        return json_response(http::status::ok, object{{"pin", pinned_message_json(pin)}});
    });
}

net::awaitable<response> unpin_message(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_message_pin(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto request = std::get<message_pin_request>(std::move(read));
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // Taking part is all that is asked: pinned_by is not compared, so one participant may
        // remove a pin another has made.
        if (!takes_part(app, tx.db, request.context, user.id))
            return not_found();
        // A repeated unpin still answers ok, but only a pin that was really there is deleted and
        // announced.
        if (store::find_pinned_message(tx.db, request.context.id, request.message_id)) {
            store::delete_pinned_message(tx.db, request.context.id, request.message_id);
            announce_pins(app, tx, request.context);
        }
        return ok_response();
    });
}

} // namespace

// The handlers use ctx.user() without testing for it, so these routes must stay signed_in.
void add_pin_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/pins", access::signed_in, list_pins);
    r.add(http::verb::put, "/api/pins", access::signed_in, pin);
    r.add(http::verb::delete_, "/api/pins", access::signed_in, unpin);
    // The parameter name has to match the "workspace_id" that change_topic_pin asks ctx.params
    // for.
    r.add(http::verb::put, "/api/workspaces/:workspace_id/pinned-topics", access::signed_in, pin_topic);
    r.add(http::verb::delete_, "/api/workspaces/:workspace_id/pinned-topics", access::signed_in, unpin_topic);
    r.add(http::verb::get, "/api/pinned-messages", access::signed_in, list_pinned_messages);
    r.add(http::verb::put, "/api/pinned-messages", access::signed_in, pin_message);
    r.add(http::verb::delete_, "/api/pinned-messages", access::signed_in, unpin_message);
}

} // namespace zev::server::api
