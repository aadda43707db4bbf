/*
 * Lets tests steer the realtime side over HTTP: push frames or errors to a user's sockets, close
 * them, change pong behaviour, refuse connections, set presence, read back received frames and
 * register keys. The handlers share a pattern: read the JSON body, refuse unknown keys, check the
 * fields, then act on sockets or on the shared realtime_state under its mutex. Socket controls
 * pick their sessions through targets_of and answer with the number of sockets addressed.
 * add_realtime_test_routes binds the handlers to their paths with test_mode access.
 */
#include "realtime/test_controls.h"

#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "realtime/ws_session.h"

#include <charconv>

namespace zev::server::realtime {
namespace {

using boost::json::object;

// A missing key and a value that is not a string both give nothing, so callers that supply a
// default treat the two alike.
std::optional<std::string> text_of(const object &body, std::string_view key) {
    const auto *value = body.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->as_string());
}

// The sockets a control acts on: all of the user's, or only the newest.
std::optional<std::vector<std::shared_ptr<ws_session>>> targets_of(request_context &ctx, const object &body) {
    // Nothing is returned for a missing user_id or an unknown target. A user without sockets is
    // not an error: the list is empty and the control answers with a count of 0.
    const auto user = text_of(body, "user_id");
    if (!user)
        return std::nullopt;
    auto sockets = sockets_of(ctx.app, *user);
    const auto target = text_of(body, "target").value_or("all");
    // sockets_of sorts oldest first, so the newest is the last element and the rest are erased.
    // The size check keeps end() - 1 from being formed on an empty list; with one socket there is
    // nothing to drop.
    if (target == "newest" && sockets.size() > 1)
        sockets.erase(sockets.begin(), sockets.end() - 1);
    else if (target != "all" && target != "newest")
        return std::nullopt;
    return sockets;
}

// The count is the number of sockets the control addressed, not a confirmation that clients
// received anything.
response sent_to(std::size_t count) {
    return json_response(http::status::ok, object{{"ok", true}, {"sockets", count}});
}

net::awaitable<response> inject(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"user_id", "target", "frame", "raw"}))
        co_return std::move(*refused);
    const auto sockets = targets_of(ctx, body);
    if (!sockets)
        co_return invalid_input("user_id");
    std::shared_ptr<const std::string> text;
    // raw wins over frame and goes out unchanged, which lets a test send text that is not a valid
    // frame or not JSON at all.
    if (const auto raw = text_of(body, "raw")) {
        text = std::make_shared<const std::string>(*raw);
    } else {
        const auto *frame = body.if_contains("frame");
        if (!frame || !frame->is_object())
            co_return invalid_input("frame");
        const auto &f = frame->as_object();
        const auto type = text_of(f, "type");
        const auto *payload = f.if_contains("payload");
        // type is required, while payload may be absent and then becomes an empty object; a
        // payload of another kind is refused.
        if (!type || (payload && !payload->is_object()))
            co_return invalid_input("frame");
        // Built anew rather than copied, so v is 1 and keys of the given frame other than type,
        // id, ts and payload are left out. A missing id is replaced by a random one.
        object out{{"v", 1},
                   {"type", *type},
                   {"id", text_of(f, "id").value_or(auth::random_uuid_v4())},
                   {"ts", ctx.app.now_ms()},
                   {"payload", payload ? payload->as_object() : object{}}};
        // Taken over as any JSON value, so a test can send an old, future or even non-numeric
        // timestamp.
        if (const auto *ts = f.if_contains("ts"))
            out["ts"] = *ts;
        text = std::make_shared<const std::string>(boost::json::serialize(out));
    }
    // The sockets share one immutable string, so the text is not serialised again for each of
    // them.
    for (const auto &session : *sockets)
        session->send_text(text);
    co_return sent_to(sockets->size());
}

net::awaitable<response> sys_error(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(
            body, {"user_id", "target", "code", "message", "replyTo", "min_version", "update_url"}))
        co_return std::move(*refused);
    const auto sockets = targets_of(ctx, body);
    const auto code = text_of(body, "code");
    if (!sockets)
        co_return invalid_input("user_id");
    if (!code)
        co_return invalid_input("code");
    // The optional fields are added only when given as strings; otherwise the key stays out of
    // extra instead of being sent empty.
    object extra;
    for (const auto *key : {"min_version", "update_url"}) {
        if (const auto value = text_of(body, key))
            extra[key] = *value;
    }
    for (const auto &session : *sockets)
        session->send_error(*code, text_of(body, "message").value_or(""), text_of(body, "replyTo"), extra);
    co_return sent_to(sockets->size());
}

net::awaitable<response> close_sockets(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"user_id", "target", "code", "reason"}))
        co_return std::move(*refused);
    const auto sockets = targets_of(ctx, body);
    if (!sockets)
        co_return invalid_input("user_id");
    // Must be a JSON integer from 1000 to 4999, so 1000.0 is refused.
    const auto *code = body.if_contains("code");
    // 1005, 1006 and 1015 are reserved for reporting and may not be sent.
    if (!code || !code->is_int64() || code->as_int64() < 1000 || code->as_int64() > 4999 ||
        code->as_int64() == 1005 || code->as_int64() == 1006 || code->as_int64() == 1015)
        co_return invalid_input("code");
    // The range check above makes the cast to 16 bits lossless.
    for (const auto &session : *sockets)
        session->close(static_cast<std::uint16_t>(code->as_int64()), text_of(body, "reason").value_or(""));
    co_return sent_to(sockets->size());
}

net::awaitable<response> pong(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"user_id", "mode", "delay_ms"}))
        co_return std::move(*refused);
    const auto mode = text_of(body, "mode");
    pong_setting setting;
    // mode is an optional, and an empty one equals none of these literals, so a missing mode ends
    // in the same refusal as an unknown one.
    if (mode == "normal")
        setting.mode = pong_mode::normal;
    else if (mode == "withhold")
        setting.mode = pong_mode::withhold;
    else if (mode == "delay")
        setting.mode = pong_mode::delay;
    else
        co_return invalid_input("mode");
    // Accepted with any mode and 0 when absent; the upper bound of 600000 ms is ten minutes.
    if (const auto *delay = body.if_contains("delay_ms")) {
        if (!delay->is_int64() || delay->as_int64() < 0 || delay->as_int64() > 600'000)
            co_return invalid_input("delay_ms");
        setting.delay = std::chrono::milliseconds(delay->as_int64());
    }
    auto &state = state_of(ctx.app);
    // Taken after the body has been read and held to the end; there is no co_await below, so the
    // coroutine cannot suspend with the mutex locked.
    std::lock_guard lock(state.mutex);
    if (const auto user = text_of(body, "user_id"))
        state.pong_by_user[*user] = setting;
    else {
        // A setting without user_id is meant for everyone, so the per-user entries are cleared
        // first. If one user was on withhold and the default is now set to normal, no withhold
        // entry remains for that user.
        state.pong_by_user.clear();
        state.pong_default = setting;
    }
    co_return ok_response();
}

net::awaitable<response> refuse(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"ms"}))
        co_return std::move(*refused);
    const auto *ms = body.if_contains("ms");
    if (!ms || !ms->is_int64() || ms->as_int64() < 0 || ms->as_int64() > 600'000)
        co_return invalid_input("ms");
    auto &state = state_of(ctx.app);
    // Sessions are collected under the lock and closed after it, so no session code runs while the
    // mutex is held. The deadline is set in the same locked step that lists the sockets.
    std::vector<std::shared_ptr<ws_session>> all;
    {
        std::lock_guard lock(state.mutex);
        // A steady clock keeps the period unaffected by changes to the system time. Sending 0
        // moves the deadline to now, which cuts short a longer period set earlier.
        state.refuse_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms->as_int64());
        for (const auto &[user, weak] : state.by_user) {
            if (auto session = weak.lock())
                all.push_back(std::move(session));
        }
    }
    for (const auto &session : all)
        session->close(1012, "service_restart");
    co_return sent_to(all.size());
}

net::awaitable<response> presence(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"user_id", "status"}))
        co_return std::move(*refused);
    const auto user = text_of(body, "user_id");
    const auto status = text_of(body, "status");
    if (!user)
        co_return invalid_input("user_id");
    // A missing status differs from all four values and is refused here, so the dereference below
    // is valid.
    if (status != "online" && status != "typing" && status != "idle" && status != "offline")
        co_return invalid_input("status");
    // Called without the lock, since set_presence takes it itself. It also sends presence.update
    // to the user's contacts.
    set_presence(ctx.app, *user, *status);
    co_return ok_response();
}

net::awaitable<response> received(request_context &ctx) {
    const auto user = ctx.query("user_id");
    if (!user)
        co_return invalid_input("user_id");
    std::int64_t since = 0;
    if (const auto text = ctx.query("since")) {
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), since);
        // The whole text must be a number: "12x" stops early and an empty text fails to parse, and
        // both are refused.
        if (ec != std::errc{} || end != text->data() + text->size())
            co_return invalid_input("since");
    }
    auto &state = state_of(ctx.app);
    boost::json::array frames;
    object counts;
    {
        // Frames and counters are read under one lock, so they belong to the same moment. The
        // counters cover all users, not just the one asked for.
        std::lock_guard lock(state.mutex);
        if (const auto it = state.received.find(*user); it != state.received.end()) {
            for (const auto &entry : it->second) {
                // since is inclusive: with 1000, a frame from 999 is skipped and one from 1000 is
                // returned.
                if (entry.at_ms < since)
                    continue;
                // Copied so that received_at is added to the answer and not to the stored frame;
                // reading removes nothing, and a repeated query sees the same entries again.
                auto frame = entry.frame;
                frame["received_at"] = entry.at_ms;
                frames.push_back(std::move(frame));
            }
        }
        counts = object{{"dropped", state.dropped}, {"invalid", state.invalid}};
    }
    co_return json_response(http::status::ok, object{{"ok", true},
                                                     {"frames", std::move(frames)},
                                                     {"dropped", counts["dropped"]},
                                                     {"invalid", counts["invalid"]}});
}

net::awaitable<response> register_keys(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"public_key_ed", "public_key_x"}))
        co_return std::move(*refused);
    const auto ed = text_of(body, "public_key_ed");
    const auto decoded = ed ? base64_decode(*ed) : std::nullopt;
    // The key must decode to exactly 32 bytes, which is 44 Base64 characters with padding.
    if (!decoded || decoded->size() != 32)
        co_return invalid_input("public_key_ed");
    auto &state = state_of(ctx.app);
    std::lock_guard lock(state.mutex);
    // Keeps the Base64 text as sent, not the decoded bytes. Registering again replaces the user's
    // earlier key.
    state.registered_ed_keys[ctx.params.at("user_id")] = *ed;
    co_return ok_response();
}

} // namespace

void add_realtime_test_routes(app_context &app) {
    app.routes.add(http::verb::post, "/__test/ws/inject", access::test_mode, inject);
    app.routes.add(http::verb::post, "/__test/ws/sys-error", access::test_mode, sys_error);
    app.routes.add(http::verb::post, "/__test/ws/close", access::test_mode, close_sockets);
    app.routes.add(http::verb::post, "/__test/ws/pong", access::test_mode, pong);
    app.routes.add(http::verb::post, "/__test/ws/refuse", access::test_mode, refuse);
    app.routes.add(http::verb::post, "/__test/ws/presence", access::test_mode, presence);
    app.routes.add(http::verb::get, "/__test/ws/received", access::test_mode, received);
    // The :user_id segment supplies the parameter that register_keys looks up with at(), so the
    // two names must stay the same.
    app.routes.add(http::verb::post, "/__test/users/:user_id/keys", access::test_mode, register_keys);
}

} // namespace zev::server::realtime
