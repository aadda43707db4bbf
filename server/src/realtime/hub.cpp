/*
 * Delivers frames to a user's connected sockets and keeps presence and event numbers. publish
 * serialises a frame and hands it to the sockets that sockets_of finds; the numbered variants
 * first draw a sequence number in a database write and publish after the commit. The socket map
 * and presence share state.mutex, which is not recursive, so a caller must not hold it when
 * calling publish, sockets_of or the presence functions.
 */
#include "realtime/hub.h"

#include "app/app_context.h"
#include "auth/keys.h"
#include "realtime/frames.h"
#include "realtime/realtime_state.h"
#include "realtime/ws_session.h"
#include "store/event_seq.h"

#include <algorithm>

namespace zev::server::realtime {

realtime_state &state_of(app_context &app) {
    return *app.realtime;
}

std::vector<std::shared_ptr<ws_session>> sockets_of(app_context &app, const std::string &user_id) {
    auto &state = state_of(app);
    std::vector<std::shared_ptr<ws_session>> out;
    std::lock_guard lock(state.mutex);
    auto [first, last] = state.by_user.equal_range(user_id);
    for (auto it = first; it != last; ++it) {
        // by_user holds weak pointers, so a session that is gone is skipped. The shared pointers
        // returned keep the others alive while the caller uses them without the lock.
        if (auto session = it->second.lock())
            out.push_back(std::move(session));
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a->serial() < b->serial(); });
    return out;
}

std::size_t publish(app_context &app, const std::string &user_id, std::string_view type,
                    const boost::json::object &payload) {
    // Serialised once and shared: a frame to a user with many tabs costs one string.
    const auto targets = sockets_of(app, user_id);
    if (targets.empty())
        return 0;
    const auto text = std::make_shared<const std::string>(
        serialize_frame(type, payload, auth::random_uuid_v4(), app.now_ms()));
    for (const auto &session : targets)
        session->send_text(text);
    return targets.size();
}

std::int64_t publish_numbered(app_context &app, store::write_transaction &tx, const std::string &user_id,
                              std::string_view type, boost::json::object payload) {
    const auto seq = store::next_event_seq(tx.db, user_id);
    payload["seq"] = seq;
    // Sending waits for the commit, so a change that fails to commit is not announced. The
    // callback can outlive the arguments and therefore owns user_id, type and payload; app is held
    // by reference and must still exist when it runs.
    tx.after_commit([&app, user_id, type = std::string(type), payload = std::move(payload)] {
        publish(app, user_id, type, payload);
    });
    return seq;
}

std::int64_t publish_numbered(app_context &app, const std::string &user_id, std::string_view type,
                              boost::json::object payload) {
    return app.db.write([&](store::write_transaction &tx) {
        return publish_numbered(app, tx, user_id, type, std::move(payload));
    });
}

std::int64_t next_seq(app_context &app, const std::string &user_id) {
    return app.db.write([&](store::write_transaction &tx) { return store::next_event_seq(tx.db, user_id); });
}

std::vector<std::string> contact_ids(app_context &app, const std::string &user_id) {
    const auto &hooks = state_of(app).hooks;
    // While the hook is unset a user has no contacts, and presence changes are recorded but sent
    // to nobody.
    return hooks.contact_ids ? hooks.contact_ids(app, user_id) : std::vector<std::string>{};
}

void set_presence(app_context &app, const std::string &user_id, std::string_view status) {
    auto &state = state_of(app);
    {
        // The lock ends with this block because publish takes the same mutex through sockets_of
        // and would deadlock.
        std::lock_guard lock(state.mutex);
        auto &record = state.presence[user_id];
        record.status = std::string(status);
        // Other statuses leave the earlier last_seen_ms in place, so it survives a return online.
        if (status == "offline")
            record.last_seen_ms = app.now_ms();
    }
    const boost::json::object payload{{"user_id", user_id}, {"status", status}};
    for (const auto &contact : contact_ids(app, user_id))
        publish(app, contact, "presence.update", payload);
}

std::string presence_of(app_context &app, const std::string &user_id) {
    auto &state = state_of(app);
    std::lock_guard lock(state.mutex);
    const auto it = state.presence.find(user_id);
    return it == state.presence.end() ? "offline" : it->second.status;
}

std::optional<std::int64_t> last_seen_of(app_context &app, const std::string &user_id) {
    auto &state = state_of(app);
    std::lock_guard lock(state.mutex);
    const auto it = state.presence.find(user_id);
    // A user without a record and one who has not yet been set offline both give nothing.
    return it == state.presence.end() ? std::nullopt : it->second.last_seen_ms;
}

void revoke_user_sockets(app_context &app, const std::string &user_id) {
    // Works on a snapshot, so no lock is held during the sends. The error goes before the close so
    // that the client can learn why it is cut off.
    for (const auto &session : sockets_of(app, user_id)) {
        session->send_error("AUTH_TOKEN_INVALID", "token revoked", std::nullopt);
        session->close(1008, "auth_failed");
    }
}

} // namespace zev::server::realtime
