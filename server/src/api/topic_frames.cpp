// The topic-message frames: send, edit, delete and reaction toggles. Each write checks, inside
// its own transaction, that the caller may see the topic, and names the topic's viewers at that
// moment; the relays leave once it commits.
#include "api/dm_records.h"
#include "api/routes.h"
#include "api/topic_message_records.h"
#include "api/topic_relays.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "realtime/frames.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "realtime/ws_session.h"
#include "store/users.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;
using realtime::frame_context;

// Counted in code points, not bytes, because one visible emoji may be a sequence of several: 64
// code points can take up to 256 bytes of UTF-8.
constexpr std::size_t max_emoji_code_points = 64;

// Passes the id of the refused frame along with the error, so the client can tell which of its
// frames failed.
void refuse(frame_context &ctx, std::string_view code, std::string_view message) {
    ctx.origin->send_error(code, message, ctx.frame_id);
}

// An absent key, a value that is not a string and a malformed id all give an empty result. A
// caller that must tell absent from wrong, as handle_send does for `reply_to`, has to look at the
// key itself first.
std::optional<std::string> uuid_member(const object &payload, std::string_view key) {
    const auto *value = payload.if_contains(key);
    if (!value || !value->is_string() || !realtime::is_uuid_text(value->as_string()))
        return std::nullopt;
    return std::string(value->as_string());
}

std::optional<std::string> text_member(const object &payload, std::string_view key) {
    const auto *value = payload.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->as_string());
}

// Counts the bytes that start a UTF-8 character by skipping continuation bytes, which have the
// form 10xxxxxx. "é" is C3 A9: C3 counts, A9 does not, so the result is 1.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The workspace and topic a frame names; nothing when either is not an id.
struct topic_ids {
    std::string workspace_id;
    std::string topic_id;
};

std::optional<topic_ids> read_topic_ids(const object &payload) {
    auto workspace_id = uuid_member(payload, "workspace_id");
    auto topic_id = uuid_member(payload, "topic_id");
    if (!workspace_id || !topic_id)
        return std::nullopt;
    return topic_ids{std::move(*workspace_id), std::move(*topic_id)};
}

// A body a client may write into a topic, or the refusal.
std::variant<std::string, content_refusal> read_topic_body(const object &payload) {
    const auto body = text_member(payload, "body");
    if (!body || body->empty())
        return content_refusal{"INVALID_INPUT", "body"};
    // The limit is in bytes, so Cyrillic text, at two bytes a letter, reaches it with half as many
    // letters as Latin text.
    if (body->size() > max_dm_body_bytes)
        return content_refusal{"INVALID_INPUT", "body too large"};
    // Clients may not write the bodies reserved for the service, otherwise a member could post a
    // message that looks like one the service wrote. Edits pass through the same check, so a
    // normal message cannot be turned into one either.
    if (is_service_only_body(*body))
        return content_refusal{"FORBIDDEN_CONTENT_TYPE", "this content type is written by the service only"};
    return *body;
}

// Stores a new message and relays it to the viewers, then acknowledges it to the sending socket.
// The payload is fully checked before the transaction, so a malformed frame never opens one.
void handle_send(frame_context &ctx, const object &payload) {
    const auto ids = read_topic_ids(payload);
    if (!ids)
        return refuse(ctx, "INVALID_INPUT", "workspace_id, topic_id");
    std::optional<std::string> reply_to;
    // A JSON null means the same as no key: the message answers nothing. Any other value must be
    // an id, or the whole frame is refused.
    if (const auto *value = payload.if_contains("reply_to"); value && !value->is_null()) {
        reply_to = uuid_member(payload, "reply_to");
        if (!reply_to)
            return refuse(ctx, "INVALID_INPUT", "reply_to");
    }
    auto body = read_topic_body(payload);
    if (const auto *refused = std::get_if<content_refusal>(&body))
        return refuse(ctx, refused->code, refused->message);

    auto &app = ctx.app;
    // Filled inside the transaction by either path, the new message or the stored one, and read
    // afterwards to build the acknowledgement.
    store::topic_message message;
    const auto result = app.db.write([&](store::write_transaction &tx) -> std::optional<topic_refusal> {
        // Access is checked before the resend lookup, so someone who has since lost sight of the
        // topic is refused even for a message stored earlier.
        const auto place = topic_place_of(tx.db, ids->workspace_id, ids->topic_id, ctx.user_id);
        if (const auto *refusal = std::get_if<topic_refusal>(&place))
            return *refusal;
        // A resend of the same message is acknowledged again, never stored or relayed twice.
        if (auto sent = store::find_sent_topic_message(tx.db, ctx.user_id, ctx.frame_id)) {
            message = std::move(*sent);
            return std::nullopt;
        }
        // Keeps times strictly increasing within a topic, even when two messages share a
        // millisecond or the clock steps back. With the latest at 1000 and the clock at 1000 or
        // 990 the new one gets 1001; with the clock at 1200 it gets 1200.
        const auto created_at =
            std::max<std::int64_t>(app.now_ms(), store::latest_topic_message_time(tx.db, ids->topic_id) + 1);
        message.id = auth::random_uuid_v4();
        message.workspace_id = ids->workspace_id;
        message.topic_id = ids->topic_id;
        message.author_id = ctx.user_id;
        // The frame id is stored with the message, and this is what the resend lookup above finds
        // together with the user. A client must reuse the id when it retries and take a new one
        // for each new message.
        message.client_id = ctx.frame_id;
        message.body = std::get<std::string>(body);
        message.reply_to = reply_to;
        message.created_at = created_at;
        store::insert_topic_message(tx.db, message);
        count_unread(tx.db, message);
        relay_to_viewers(app, tx, message.topic_id, "workspace.msg.relay",
                         object{{"workspace_id", message.workspace_id},
                                {"topic_id", message.topic_id},
                                {"id", message.id},
                                {"author_id", message.author_id},
                                {"body", message.body},
                                {"reply_to", reply_to ? boost::json::value(*reply_to) : boost::json::value(nullptr)},
                                {"created_at", message.created_at}},
                         ctx.origin);
        return std::nullopt;
    });
    if (result)
        return refuse(ctx, topic_refusal_code(*result), "topic not available");
    // Built from the stored record, so a resend is answered with the id and time of the first
    // delivery. The client id lets the sender match the answer to its own pending message.
    auto ack = edit_relay(message);
    ack["client_id"] = message.client_id;
    ctx.origin->send_frame("workspace.msg.ack", ack);
}

enum class change_outcome { done, refused, unknown };

// Runs `change` on the topic's message named by the payload when the caller may see the topic
// and `may_change` allows it; answers the refusals.
template <typename Allowed, typename Change>
void change_message(frame_context &ctx, const object &payload, Allowed may_change, Change change) {
    const auto ids = read_topic_ids(payload);
    const auto message_id = uuid_member(payload, "message_id");
    if (!ids || !message_id)
        return refuse(ctx, "INVALID_INPUT", "workspace_id, topic_id, message_id");
    // Kept apart from `done`, as a false result alone could not tell a topic refusal from a
    // message that cannot be changed.
    std::optional<topic_refusal> refusal;
    const bool done = ctx.app.db.write([&](store::write_transaction &tx) {
        auto place = topic_place_of(tx.db, ids->workspace_id, ids->topic_id, ctx.user_id);
        if (const auto *refused = std::get_if<topic_refusal>(&place)) {
            refusal = *refused;
            return false;
        }
        auto message = store::find_topic_message(tx.db, ids->topic_id, *message_id);
        // A missing message, a deleted one and one the caller may not change all end in the same
        // MSG_NOT_FOUND, so the answer does not reveal which it was. It also means a second delete
        // of the same message is refused.
        if (!message || message->deleted || !may_change(std::get<topic_place>(place), *message))
            return false;
        change(tx, *message);
        return true;
    });
    if (refusal)
        return refuse(ctx, topic_refusal_code(*refusal), "topic not available");
    if (!done)
        refuse(ctx, "MSG_NOT_FOUND", "message not found");
}

void handle_edit(frame_context &ctx, const object &payload) {
    auto body = read_topic_body(payload);
    if (const auto *refused = std::get_if<content_refusal>(&body))
        return refuse(ctx, refused->code, refused->message);
    auto &app = ctx.app;
    // Only the author may edit. Workspace admins may delete the messages of others but not reword
    // them.
    change_message(
        ctx, payload, [&](const topic_place &, const store::topic_message &m) { return m.author_id == ctx.user_id; },
        [&](store::write_transaction &tx, store::topic_message &m) {
            // The copy is updated first, because the store call, the list preview and the relay
            // below all read the new text from it.
            m.body = std::get<std::string>(body);
            store::set_topic_message_body(tx.db, m.id, m.body);
            store::note_changed_topic_message(tx.db, m, topic_list_preview(m.body));
            relay_to_viewers(app, tx, m.topic_id, "workspace.msg.edit.relay", edit_relay(m));
        });
}

// Deletions go out as an edit to the tombstone: no frame of its own announces them.
void handle_delete(frame_context &ctx, const object &payload) {
    auto &app = ctx.app;
    change_message(
        ctx, payload,
        [&](const topic_place &place, const store::topic_message &m) {
            return m.author_id == ctx.user_id || is_workspace_admin(place.caller.role());
        },
        [&](store::write_transaction &tx, store::topic_message &m) {
            // The store call comes before the copy is overwritten, so it still receives the
            // message as it was. The copy is then brought in line with the tombstone, without a
            // reply link, so the preview and the relay show none of the old content.
            store::delete_topic_message(tx.db, m, topic_tombstone);
            m.body = std::string(topic_tombstone);
            m.reply_to.reset();
            store::note_changed_topic_message(tx.db, m, topic_list_preview(m.body));
            relay_to_viewers(app, tx, m.topic_id, "workspace.msg.edit.relay", edit_relay(m));
        });
}

void handle_reaction(frame_context &ctx, const object &payload) {
    const auto emoji = text_member(payload, "emoji");
    const auto action = text_member(payload, "action");
    if (!emoji || emoji->empty() || code_points(*emoji) > max_emoji_code_points)
        return refuse(ctx, "INVALID_INPUT", "emoji");
    if (!action || (*action != "add" && *action != "remove"))
        return refuse(ctx, "INVALID_INPUT", "action");
    auto &app = ctx.app;
    change_message(
        ctx, payload, [](const topic_place &, const store::topic_message &) { return true; },
        [&](store::write_transaction &tx, store::topic_message &m) {
            // Clients change their counts only on the relay, so it goes only when a mark changed.
            if (!store::set_reaction(tx.db, m.id, ctx.user_id, *emoji, *action == "add", app.now_ms()))
                return;
            relay_to_viewers(app, tx, m.topic_id, "workspace.reaction.relay",
                             object{{"workspace_id", m.workspace_id},
                                    {"topic_id", m.topic_id},
                                    {"message_id", m.id},
                                    {"user_id", ctx.user_id},
                                    {"emoji", *emoji},
                                    {"action", *action}});
        });
}

} // namespace

// Connects each frame type to its handler. An entry already registered under the same type would
// be replaced.
void add_topic_message_frames(app_context &app) {
    auto &handlers = realtime::state_of(app).hooks.handlers;
    handlers["workspace.msg.send"] = handle_send;
    handlers["workspace.msg.edit"] = handle_edit;
    handlers["workspace.msg.delete"] = handle_delete;
    handlers["workspace.reaction.toggle"] = handle_reaction;
}

} // namespace zev::server::api
