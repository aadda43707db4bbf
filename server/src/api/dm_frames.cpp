// The direct-message frames: send, edit, delete and the two receipts. Each change numbers one
// event per participant in the write that makes it; the frames that announce it leave after
// the commit, carrying the receiving user's number.
#include "api/dm_records.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "realtime/frames.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "realtime/ws_session.h"
#include "store/contacts.h"
#include "store/users.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;
using realtime::frame_context;

// An absent key, a value that isn't a string and a malformed id all give the same empty result. A
// caller that treats absence differently, as handle_send does for `reply_to`, has to test for it
// first.
std::optional<std::string> uuid_member(const object &payload, std::string_view key) {
    const auto *value = payload.if_contains(key);
    if (!value || !value->is_string() || !realtime::is_uuid_text(value->as_string()))
        return std::nullopt;
    return std::string(value->as_string());
}

void refuse(frame_context &ctx, std::string_view code, std::string_view message) {
    ctx.origin->send_error(code, message, ctx.frame_id);
}

// Numbers the event for the user and sends the frame to all their sockets after the commit.
void announce(app_context &app, store::write_transaction &tx, const std::string &user_id,
              const std::string &message_id, std::string_view event, std::string type, object payload) {
    // `payload` is this call's own copy, so the number set here belongs to this user alone and
    // doesn't leak into the frame for the other participant.
    payload["seq"] = store::add_dm_event(tx.db, user_id, message_id, event);
    // The callback runs after this function has returned, so id, type and payload are captured by
    // value; only `app` is held by reference and must still exist then.
    tx.after_commit([&app, user_id, type = std::move(type), payload = std::move(payload)] {
        realtime::publish(app, user_id, type, payload);
    });
}

// Checks the payload first, decides the outcome inside one write and answers the sender after it.
// The frame's own id becomes the message id, which is what lets a resend be recognised.
void handle_send(frame_context &ctx, const object &payload) {
    const auto to = uuid_member(payload, "to");
    if (!to)
        return refuse(ctx, "INVALID_INPUT", "to");
    std::optional<std::string> reply_to;
    // An explicit null means the same as no `reply_to`; any other value must be a valid id.
    if (const auto *value = payload.if_contains("reply_to"); value && !value->is_null()) {
        reply_to = uuid_member(payload, "reply_to");
        if (!reply_to)
            return refuse(ctx, "INVALID_INPUT", "reply_to");
    }
    // Read before the write begins, so a bad body is refused without opening a transaction.
    auto content = read_dm_content(payload);
    if (const auto *refused = std::get_if<content_refusal>(&content))
        return refuse(ctx, refused->code, refused->message);
    auto &[body, legacy] = std::get<dm_content>(content);

    enum class outcome { stored, repeated, not_contact, conflict };
    auto &app = ctx.app;
    // Declared outside the write because the acknowledgement below needs it, whether it was just
    // built or found in the store.
    store::dm_message message;
    const auto result = app.db.write([&](store::write_transaction &tx) {
        // Comes before the search for a resend, so a sender who may no longer write to the
        // recipient is refused even for a message stored earlier.
        if (!may_write_to(tx.db, ctx.user_id, *to))
            return outcome::not_contact;
        // For a resend, `message` takes the stored row, so the acknowledgement repeats the
        // original time and number and the newly sent body is ignored.
        if (auto existing = store::find_dm_message(tx.db, ctx.frame_id)) {
            message = std::move(*existing);
            // A resend of the same message is answered again; the id cannot be taken over.
            return message.from_id == ctx.user_id && message.to_id == *to ? outcome::repeated : outcome::conflict;
        }
        // Conversations are ordered by time, then id: two sends in the same millisecond would
        // otherwise change places by their random ids.
        const auto created_at = std::max<std::int64_t>(app.now_ms(), store::latest_dm_time(tx.db, ctx.user_id, *to) + 1);
        // With the clock at 5000, a latest message at 4000 gives 5000, one at 5000 gives 5001, and
        // one at 5003, after the clock was set back, gives 5004.
        message = {ctx.frame_id, ctx.user_id, *to, body, reply_to, legacy, created_at};
        // The sender's event is numbered before the insert because the row keeps that number as
        // `created_seq`, from which a later resend is acknowledged.
        message.created_seq = store::add_dm_event(tx.db, ctx.user_id, message.id, "message_created");
        store::insert_dm_message(tx.db, message);
        // The recipient has a number of their own; the relay must carry this one and not the
        // sender's.
        const auto recipient_seq = store::add_dm_event(tx.db, *to, message.id, "message_created");
        // The relay is built now and captured by value, since the callback runs once this
        // function's locals may no longer be relied on.
        tx.after_commit([&app, to = *to, relay = dm_relay_payload(message, recipient_seq)] {
            realtime::publish(app, to, "msg.relay", relay);
        });
        return outcome::stored;
    });
    switch (result) {
    case outcome::not_contact:
        return refuse(ctx, "MSG_NOT_CONTACT", "recipient is not a contact");
    case outcome::conflict:
        return refuse(ctx, "MSG_ID_CONFLICT", "message id already in use");
    case outcome::stored:
    case outcome::repeated:
        // Stored and repeated get the same answer, so a client that lost the first acknowledgement
        // can send the frame again without creating a second message.
        ctx.origin->send_frame("msg.ack", object{{"message_id", message.id},
                                                 {"created_at", message.created_at},
                                                 {"seq", message.created_seq}});
        return;
    }
}

// The message named by `message_id` when the caller may change it as `role`.
enum class role { author, recipient };

// A malformed id, an unknown message and one the caller has no right to all give the same empty
// result, so the refusal doesn't reveal whether someone else's message exists. Deleted messages
// are returned as well; edit and delete test for that themselves.
std::optional<store::dm_message> find_for(store::connection &db, const frame_context &ctx, const object &payload,
                                          role who) {
    const auto id = uuid_member(payload, "message_id");
    if (!id)
        return std::nullopt;
    auto message = store::find_dm_message(db, *id);
    if (!message)
        return std::nullopt;
    const auto &owner = who == role::author ? message->from_id : message->to_id;
    if (owner != ctx.user_id)
        return std::nullopt;
    return message;
}

// Replaces the content of the caller's own message and tells both participants. There is no
// separate acknowledgement: the author gets the same relay frame as the recipient.
void handle_edit(frame_context &ctx, const object &payload) {
    auto content = read_dm_content(payload);
    if (const auto *refused = std::get_if<content_refusal>(&content))
        return refuse(ctx, refused->code, refused->message);
    auto &[body, legacy] = std::get<dm_content>(content);
    auto &app = ctx.app;
    const bool done = app.db.write([&](store::write_transaction &tx) {
        // The lookup happens inside the write that makes the change, so ownership and the deleted
        // flag are judged in the same transaction.
        auto message = find_for(tx.db, ctx, payload, role::author);
        if (!message || message->deleted)
            return false;
        // Body and legacy box are set together, so an edit can turn a boxed message into a plain
        // one; leaving one out would keep old content beside the new.
        store::set_dm_body(tx.db, message->id, body, legacy);
        // The store call changes the database, not this loaded copy. Without these two
        // assignments, add_dm_content would put the old text into the relay.
        message->body = body;
        message->legacy = legacy;
        object relay{{"message_id", message->id},
                     {"from_id", message->from_id},
                     {"to_id", message->to_id},
                     {"created_at", message->created_at}};
        add_dm_content(relay, *message);
        // The author is included so that their other devices see the change. `relay` is copied for
        // each call and gets that user's number.
        for (const auto &user : {message->to_id, message->from_id})
            announce(app, tx, user, message->id, "message_edited", "msg.edit.relay", relay);
        return true;
    });
    if (!done)
        refuse(ctx, "MSG_NOT_FOUND", "message not found");
}

// The row is marked, not removed, so a second delete still finds it, sees the flag and is refused
// as not found.
void handle_delete(frame_context &ctx, const object &payload) {
    auto &app = ctx.app;
    const bool done = app.db.write([&](store::write_transaction &tx) {
        auto message = find_for(tx.db, ctx, payload, role::author);
        if (!message || message->deleted)
            return false;
        store::mark_dm_deleted(tx.db, message->id);
        for (const auto &user : {message->to_id, message->from_id})
            announce(app, tx, user, message->id, "message_deleted", "msg.delete.relay",
                     object{{"message_id", message->id}});
        return true;
    });
    if (!done)
        refuse(ctx, "MSG_NOT_FOUND", "message not found");
}

// Delivery and read receipts: the recipient's once each; the sender hears of it live, the
// recipient's own other devices through the sync feed.
void handle_receipt(frame_context &ctx, const object &payload, bool is_read) {
    // Serves both receipts: `is_read` picks the flag to test, the mark to set and the names of
    // event and frame. All of it happens in one write, and refusals are sent after it.
    auto &app = ctx.app;
    enum class outcome { done, unknown, repeated };
    const auto result = app.db.write([&](store::write_transaction &tx) {
        auto message = find_for(tx.db, ctx, payload, role::recipient);
        if (!message)
            return outcome::unknown;
        // A repeated receipt stops here, before anything is numbered, so it adds no event and
        // sends no frame to the author.
        if (is_read ? message->read : message->delivered)
            return outcome::repeated;
        if (is_read)
            store::mark_dm_read(tx.db, message->id);
        else
            store::mark_dm_delivered(tx.db, message->id);
        const auto event = is_read ? "message_read" : "message_delivered";
        (void)store::add_dm_event(tx.db, message->to_id, message->id, event);
        // Here the owner of the event is the author, who gets number and frame; the line before it
        // numbers the same event for the recipient without sending one.
        announce(app, tx, message->from_id, message->id, event, is_read ? "msg.read" : "msg.delivered",
                 object{{"message_id", message->id}});
        return outcome::done;
    });
    // Both refusals share one code, so only the text tells a repeated receipt from an unknown
    // message. Success sends the recipient nothing.
    if (result == outcome::unknown)
        refuse(ctx, "MSG_NOT_FOUND", "message not found");
    else if (result == outcome::repeated)
        refuse(ctx, "MSG_NOT_FOUND", is_read ? "already read" : "already delivered");
}

} // namespace

// Binds incoming frame types to their handlers. The name "msg.read" is used in both directions:
// the recipient sends it, and handle_receipt publishes a frame of that name to the author. For
// delivery the names differ, "msg.delivery_ack" coming in and "msg.delivered" going out.
void add_direct_message_frames(app_context &app) {
    auto &handlers = realtime::state_of(app).hooks.handlers;
    handlers["msg.send"] = handle_send;
    handlers["msg.edit"] = handle_edit;
    handlers["msg.delete"] = handle_delete;
    handlers["msg.delivery_ack"] = [](frame_context &ctx, const object &payload) {
        handle_receipt(ctx, payload, false);
    };
    handlers["msg.read"] = [](frame_context &ctx, const object &payload) { handle_receipt(ctx, payload, true); };
}

} // namespace zev::server::api
