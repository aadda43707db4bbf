/*
 * Carries one WebSocket connection from handshake to clean-up. The read loop takes each text
 * message through the rate limit, the parser and the login state, and then to a built-in reply or
 * a registered handler. Outgoing frames and closes from all senders go through one queue, which a
 * single writer coroutine drains in order. Session fields other than the queue have no lock and
 * rely on running on the socket's executor, while state shared between sessions is guarded by
 * state.mutex. The caller must accept before run, and end performs the clean-up once.
 */
#include "realtime/ws_session.h"

#include "app/app_context.h"
#include "auth/keys.h"
#include "http/version_gate.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"

#include <atomic>
#include <iostream>
#include <sodium.h>

namespace zev::server::realtime {
namespace {

constexpr std::chrono::seconds challenge_lifetime{60};
constexpr std::size_t max_held_frames = 32;
constexpr std::size_t max_held_bytes = 256 * 1024;
constexpr std::size_t max_queued_writes = 4096;
constexpr std::size_t max_sockets_per_user = 8;
constexpr std::size_t max_received_log = 2000;
// Size of the token bucket: after a long pause, 120 frames may pass at once.
constexpr double frame_burst = 120;
// Refused frames in a row before a flooding socket is closed.
constexpr int max_refused_in_row = 120;

std::atomic<std::uint64_t> next_serial{1};

// Ordinary ways for a connection to finish, which are not worth a log line.
bool is_expected_end(const beast::error_code &ec) {
    return ec == websocket::error::closed || ec == net::error::operation_aborted || ec == net::error::eof ||
           ec == net::error::connection_reset || ec == beast::error::timeout;
}

// A missing member and one of another JSON type both give nullopt, which compares unequal to every
// string, so callers can test the result directly against allowed values.
std::optional<std::string> text_member(const boost::json::object &payload, std::string_view key) {
    const auto *value = payload.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->as_string());
}

// A setting for the user wins over the default. Before login the user id is empty, so the default
// applies.
pong_setting pong_for(realtime_state &state, const std::string &user_id) {
    std::lock_guard lock(state.mutex);
    if (!user_id.empty()) {
        if (const auto it = state.pong_by_user.find(user_id); it != state.pong_by_user.end())
            return it->second;
    }
    return state.pong_default.value_or(pong_setting{});
}

} // namespace

// The initialisers read other members: wake_ needs ws_ and last_received_ needs last_refill_.
// Members are initialised in declaration order, so the class must declare ws_ and last_refill_
// first.
ws_session::ws_session(websocket::stream<beast::tcp_stream> ws, app_context &app, std::string remote_address,
                       std::optional<std::string> client_version)
    : ws_(std::move(ws)), app_(app), remote_address_(std::move(remote_address)),
      client_version_(std::move(client_version)), wake_(ws_.get_executor()), serial_(next_serial++),
      last_refill_(std::chrono::steady_clock::now()), last_received_(last_refill_) {
    // With no real expiry, a wait on this timer finishes by being cancelled, which makes it a
    // wake-up signal.
    wake_.expires_at(std::chrono::steady_clock::time_point::max());
}

net::awaitable<bool> ws_session::accept(const request &req) {
    auto [ec] = co_await ws_.async_accept(req, net::as_tuple(net::use_awaitable));
    if (ec) {
        // run will not be called after a failed handshake, so the address count is released here.
        end();
        co_return false;
    }
    co_return true;
}

net::awaitable<void> ws_session::run() {
    // Keeps the session alive while this coroutine is suspended; write_loop does the same for
    // itself.
    auto self = shared_from_this();
    // The writer starts before anything is decided, so that refusals and closes queued below, or
    // before run was called, get sent.
    net::co_spawn(ws_.get_executor(), write_loop(), net::detached);

    const auto settings = app_.settings();
    if (settings.min_client_version) {
        std::optional<std::string> code;
        if (!client_version_ || client_version_->empty())
            code = "CLIENT_VERSION_REQUIRED";
        else if (!is_parseable_version(*client_version_))
            code = "CLIENT_VERSION_INVALID";
        else if (compare_versions(*client_version_, *settings.min_client_version) < 0)
            code = "CLIENT_VERSION_TOO_LOW";
        if (code) {
            // The error is queued before the close, so the client learns the required version and
            // the update address before the socket shuts.
            send_error(*code, "client update required", std::nullopt,
                       {{"min_version", *settings.min_client_version}, {"update_url", app_.update_url()}});
            close(4000, "client_version");
        }
    }
    // A socket already closing gets no challenge, and handle_frame ignores whatever it still
    // sends.
    if (!is_closing()) {
        // These raw 32 bytes are kept because a signature is checked against them, not against the
        // base64 text sent to the client.
        challenge_.resize(32);
        randombytes_buf(challenge_.data(), challenge_.size());
        challenge_at_ms_ = app_.now_ms();
        send_frame("auth.challenge", {{"nonce", base64_encode(challenge_.data(), challenge_.size())}});
        net::co_spawn(ws_.get_executor(), login_deadline(), net::detached);
    }

    net::co_spawn(ws_.get_executor(), idle_watch(), net::detached);
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, bytes] = co_await ws_.async_read(buffer, net::as_tuple(net::use_awaitable));
        // async_read completes on whole messages, so WebSocket control frames alone do not
        // postpone the idle limit.
        last_received_ = std::chrono::steady_clock::now();
        if (ec) {
            // Exceeding the limit set by read_message_max is the peer's doing, so it is not logged
            // either.
            if (!is_expected_end(ec) && ec != websocket::error::message_too_big)
                std::clog << "ws read: " << ec.message() << "\n";
            break;
        }
        if (!ws_.got_text()) {
            // Only JSON text is spoken here.
            {
                std::lock_guard lock(state_of(app_).mutex);
                ++state_of(app_).dropped;
            }
            close(1003, "binary");
            buffer.consume(buffer.size());
            // Reading goes on after the close is queued, until the read itself fails, so the
            // peer's closing frame can be received.
            continue;
        }
        const auto data = buffer.data();
        // The view points into the buffer, so the bytes may be consumed only after handling
        // returns.
        handle_text(std::string_view(static_cast<const char *>(data.data()), data.size()));
        buffer.consume(buffer.size());
    }
    end();
}

// Undoes what the session registered: its by_user entry after login, or its address count before.
// A second call does nothing.
void ws_session::end() {
    if (ended_)
        return;
    ended_ = true;
    {
        std::lock_guard lock(queue_mutex_);
        closing_ = true;
        // Tells the writer to stop once the queue is empty; the cancel below wakes it if it is
        // waiting.
        writer_done_ = true;
    }
    wake_.cancel();
    auto &state = state_of(app_);
    bool last_socket = false;
    {
        std::lock_guard lock(state.mutex);
        if (authenticated_) {
            auto [first, last] = state.by_user.equal_range(user_id_);
            for (auto it = first; it != last;) {
                // Expired entries of the same user are removed along with this one, so the count
                // below covers live sockets.
                auto locked = it->second.lock();
                if (!locked || locked.get() == this)
                    it = state.by_user.erase(it);
                else
                    ++it;
            }
            last_socket = state.by_user.count(user_id_) == 0;
        } else if (auto it = state.unauthenticated_by_address.find(remote_address_);
                   it != state.unauthenticated_by_address.end() && --it->second <= 0) {
            state.unauthenticated_by_address.erase(it);
        }
    }
    // Runs after state.mutex is released. A user with two sockets stays present when the first one
    // closes and goes offline with the second.
    if (authenticated_ && last_socket) {
        set_presence(app_, user_id_, "offline");
        if (state.hooks.on_last_socket_closed)
            state.hooks.on_last_socket_closed(app_, user_id_);
    }
}

// The sole place that writes or closes the stream, because Beast allows one write at a time. Items
// leave in the order they were queued, and a close request ends the loop.
net::awaitable<void> ws_session::write_loop() {
    auto self = shared_from_this();
    for (;;) {
        std::optional<outgoing> next;
        {
            std::lock_guard lock(queue_mutex_);
            if (!queue_.empty()) {
                next = std::move(queue_.front());
                queue_.pop_front();
            } else if (writer_done_) {
                break;
            } else {
                writer_waiting_ = true;
            }
        }
        if (!next) {
            // A sender that finds writer_waiting_ posts the wake-up to this strand, where it
            // runs only once this wait has begun: no wake-up is lost.
            wake_.expires_at(std::chrono::steady_clock::time_point::max());
            co_await wake_.async_wait(net::as_tuple(net::use_awaitable));
            continue;
        }
        if (auto *close = std::get_if<close_request>(&*next)) {
            websocket::close_reason reason;
            reason.code = close->code;
            reason.reason = close->reason;
            auto [ec] = co_await ws_.async_close(reason, net::as_tuple(net::use_awaitable));
            (void)ec;
            break;
        }
        // The shared pointer in next keeps the text alive until the asynchronous write completes.
        const auto &text = std::get<std::shared_ptr<const std::string>>(*next);
        ws_.text(true);
        auto [ec, written] = co_await ws_.async_write(net::buffer(*text), net::as_tuple(net::use_awaitable));
        if (ec)
            break;
    }
    std::lock_guard lock(queue_mutex_);
    // Reached on a close, a failed write or the end of the session. Later sends are dropped in
    // enqueue instead of piling up without a writer.
    closing_ = true;
    queue_.clear();
}

// The single way into the queue. Once a close is queued, closing_ makes later items vanish
// silently, so the close is the last item and everything queued before it still goes out first.
void ws_session::enqueue(outgoing item) {
    bool wake = false;
    {
        std::lock_guard lock(queue_mutex_);
        if (closing_)
            return;
        if (std::holds_alternative<close_request>(item)) {
            // With 4096 items waiting, the next one is replaced by a close, so the frame that hit
            // the limit is not sent.
            closing_ = true;
        } else if (queue_.size() >= max_queued_writes) {
            // A peer that reads nothing must not grow our memory without bound.
            item = close_request{1008, "slow_consumer"};
            closing_ = true;
        }
        queue_.push_back(std::move(item));
        // Clearing the flag while taking it means that several sends in a row post one wake-up.
        wake = std::exchange(writer_waiting_, false);
    }
    if (wake)
        net::post(ws_.get_executor(), [self = shared_from_this()] { self->wake_.cancel(); });
}

bool ws_session::is_closing() {
    std::lock_guard lock(queue_mutex_);
    return closing_;
}

void ws_session::send_text(std::shared_ptr<const std::string> text) {
    enqueue(std::move(text));
}

void ws_session::send_frame(std::string_view type, const boost::json::object &payload) {
    // The text is immutable and shared, so send_text can put the same serialized frame in many
    // sessions' queues without copying it.
    send_text(std::make_shared<const std::string>(
        serialize_frame(type, payload, auth::random_uuid_v4(), app_.now_ms())));
}

void ws_session::send_error(std::string_view code, std::string_view message,
                            std::optional<std::string> reply_to, boost::json::object extra) {
    boost::json::object payload{{"code", code}, {"message", message}};
    if (reply_to)
        payload["replyTo"] = *reply_to;
    else
        payload["replyTo"] = nullptr;
    // Added last, so an extra member with the same name replaces a standard one.
    for (auto &[key, value] : extra)
        payload[key] = value;
    send_frame("sys.error", payload);
}

void ws_session::close(std::uint16_t code, std::string reason) {
    enqueue(close_request{code, std::move(reason)});
}

// Closes a socket that has not logged in within 60 seconds. It holds a weak pointer, so the
// sleeping timer does not keep a finished session alive.
net::awaitable<void> ws_session::login_deadline() {
    std::weak_ptr<ws_session> weak = weak_from_this();
    net::steady_timer timer(co_await net::this_coro::executor, challenge_lifetime);
    co_await timer.async_wait(net::as_tuple(net::use_awaitable));
    auto self = weak.lock();
    if (!self || self->authenticated_ || self->is_closing())
        co_return;
    self->send_error("AUTH_CHALLENGE_EXPIRED", "login challenge expired", std::nullopt);
    self->close(1008, "auth_failed");
}

// Sleeps until the moment the socket would become idle, then looks again. With a limit of 60
// seconds and a message at second 50, the check at second 60 finds the deadline moved to 110 and
// sleeps on.
net::awaitable<void> ws_session::idle_watch() {
    std::weak_ptr<ws_session> weak = weak_from_this();
    net::steady_timer timer(co_await net::this_coro::executor);
    for (;;) {
        std::chrono::steady_clock::time_point deadline;
        {
            // The strong pointer is confined to this block so that it is not held during the wait.
            auto self = weak.lock();
            if (!self || self->ended_ || self->is_closing())
                co_return;
            deadline = self->last_received_ + state_of(self->app_).idle_limit.load();
            if (std::chrono::steady_clock::now() >= deadline) {
                self->close(1001, "idle_timeout");
                co_return;
            }
        }
        timer.expires_at(deadline);
        co_await timer.async_wait(net::as_tuple(net::use_awaitable));
    }
}

void ws_session::record_received(const client_frame &frame) {
    if (!app_.config.test_mode)
        return;
    // Works on a copy: the token is masked in the log, while the login code still gets the real
    // one.
    boost::json::object payload = frame.payload;
    if (payload.contains("access_token"))
        payload["access_token"] = "[redacted]";
    received_frame entry{
        app_.now_ms(),
        {{"type", frame.type}, {"id", frame.id}, {"ts", frame.ts}, {"payload", std::move(payload)}}};
    if (user_id_.empty()) {
        // Until the login names the user, frames wait here and are filed in arrival order.
        prelogin_log_.push_back(std::move(entry));
        return;
    }
    file_received(user_id_, std::move(entry));
}

void ws_session::file_received(const std::string &user_id, received_frame entry) {
    auto &state = state_of(app_);
    std::lock_guard lock(state.mutex);
    auto &log = state.received[user_id];
    // At 2000 entries the oldest is dropped, so the log keeps the newest ones.
    if (log.size() >= max_received_log)
        log.erase(log.begin());
    log.push_back(std::move(entry));
}

void ws_session::flush_prelogin_log(const std::string &user_id) {
    for (auto &entry : prelogin_log_)
        file_received(user_id, std::move(entry));
    prelogin_log_.clear();
}

// Token bucket: elapsed time adds allowance up to the burst size, and each accepted frame costs 1.
// At 10 frames per second, for example, half a second adds 5.
bool ws_session::take_frame_allowance() {
    if (!app_.settings().rate_limits)
        return true;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - last_refill_).count();
    last_refill_ = now;
    allowance_ = std::min(frame_burst, allowance_ + elapsed * state_of(app_).frames_per_second.load());
    if (allowance_ >= 1) {
        allowance_ -= 1;
        refused_in_row_ = 0;
        return true;
    }
    // One error per run of refusals, so a flood is not answered frame by frame. The 121st refusal
    // in a row closes the socket; an accepted frame resets the count.
    if (++refused_in_row_ == 1)
        send_error("RATE_LIMIT", "too many frames", std::nullopt);
    if (refused_in_row_ > max_refused_in_row)
        close(4000, "rate_limit");
    return false;
}

void ws_session::handle_text(std::string_view text) {
    // Charged before parsing, so malformed text uses up allowance too.
    if (!take_frame_allowance())
        return;
    // Kept for handle_frame, which counts held frames by their size on the wire.
    last_text_size_ = text.size();
    auto frame = parse_client_frame(text);
    if (!frame) {
        std::lock_guard lock(state_of(app_).mutex);
        ++state_of(app_).dropped;
        return;
    }
    handle_frame(std::move(*frame));
}

void ws_session::handle_frame(client_frame frame) {
    if (is_closing())
        return;
    record_received(frame);
    // Pings and presence state are handled before the login check, so they work on a socket that
    // has not logged in and are not held.
    if (frame.type == "sys.ping") {
        handle_ping(frame);
        return;
    }
    if (frame.type == "sys.presence") {
        const auto value = text_member(frame.payload, "state");
        if (value == "foreground" || value == "background")
            presence_state_ = *value;
        else
            send_error("INVALID_INPUT", "state", frame.id);
        return;
    }
    if (!authenticated_) {
        if (frame.type == "auth.response") {
            handle_auth_response(frame);
            return;
        }
        // A client that reconnected may send before its new login completes: keep the frames
        // and handle them after auth.ok rather than refuse them (a refusal ends its session).
        held_bytes_ += last_text_size_;
        held_.push_back(std::move(frame));
        // Checked after adding, so 32 frames or exactly 256 KiB still fit, and going beyond either
        // limit closes the socket.
        if (held_.size() > max_held_frames || held_bytes_ > max_held_bytes)
            close(1008, "prelogin_overflow");
        return;
    }
    if (frame.type == "auth.response")
        return; // one login per socket
    handle_after_login(frame);
}

void ws_session::handle_ping(const client_frame &frame) {
    const auto *nonce = frame.payload.if_contains("nonce");
    boost::json::object payload;
    // Echoed as it came, whatever its JSON type; without a nonce the reply has an empty payload.
    if (nonce)
        payload["nonce"] = *nonce;
    const auto setting = pong_for(state_of(app_), user_id_);
    if (setting.mode == pong_mode::withhold)
        return;
    if (setting.mode == pong_mode::delay && setting.delay.count() > 0) {
        auto timer = std::make_shared<net::steady_timer>(ws_.get_executor(), setting.delay);
        // The handler captures the timer to keep it alive until it fires, but holds the session
        // weakly, so a pending pong does not delay its destruction.
        timer->async_wait([weak = weak_from_this(), timer, payload](const beast::error_code &ec) {
            if (auto self = weak.lock(); self && !ec)
                self->send_frame("sys.pong", payload);
        });
        return;
    }
    send_frame("sys.pong", payload);
}

void ws_session::handle_auth_response(const client_frame &frame) {
    if (login_attempted_)
        return;
    // Set before any check, so each socket gets one attempt and a failed login cannot be retried
    // on it.
    login_attempted_ = true;
    const auto &payload = frame.payload;
    const auto token = text_member(payload, "access_token");
    if (!token || token->empty()) {
        send_error("AUTH_TOKEN_REQUIRED", "access token required", frame.id);
        close(1008, "auth_failed");
        return;
    }
    const auto refuse = [&](std::string_view code, std::string_view message) {
        // Files the waiting test log under the id the client claimed, since no verified id will
        // follow.
        if (const auto claimed = text_member(payload, "user_id"))
            flush_prelogin_log(*claimed);
        send_error(code, message, frame.id);
        close(1008, "auth_failed");
    };
    // Measured on the app's clock, separately from the timer in login_deadline. An answer at
    // exactly 60,000 ms still passes.
    if (app_.now_ms() - challenge_at_ms_ > std::chrono::milliseconds(challenge_lifetime).count()) {
        refuse("AUTH_CHALLENGE_EXPIRED", "login challenge expired");
        return;
    }
    const auto claimed_user = text_member(payload, "user_id");
    const auto user = app_.user_of_token(*token);
    // The token must belong to the very user the client names; a valid token for another user is
    // refused.
    if (!user || !claimed_user || user->id != *claimed_user) {
        refuse("AUTH_INVALID_TOKEN", "invalid token");
        return;
    }

    if (payload.contains("signature")) {
        const auto signature_text = text_member(payload, "signature");
        const auto key_text = text_member(payload, "public_key_ed");
        const auto signature = signature_text ? base64_decode(*signature_text) : std::nullopt;
        const auto key = key_text ? base64_decode(*key_text) : std::nullopt;
        // The sizes are tested first because libsodium reads a fixed 64 bytes of signature and 32
        // bytes of key through plain pointers.
        bool ok = signature && key && signature->size() == crypto_sign_BYTES &&
                  key->size() == crypto_sign_PUBLICKEYBYTES &&
                  crypto_sign_verify_detached(signature->data(), challenge_.data(), challenge_.size(),
                                              key->data()) == 0;
        if (ok) {
            // A device may only prove keys the service already knows for this user; keys
            // presented here are never stored, so a stolen token cannot set them.
            auto &state = state_of(app_);
            std::lock_guard lock(state.mutex);
            if (const auto it = state.registered_ed_keys.find(user->id); it != state.registered_ed_keys.end())
                ok = same_secret_text(it->second, *key_text);
        }
        if (!ok) {
            refuse("AUTH_INVALID_TOKEN", "signature check failed");
            return;
        }
    }
    complete_login(user->id);
}

void ws_session::complete_login(std::string user_id) {
    auto &state = state_of(app_);
    {
        std::lock_guard lock(state.mutex);
        std::size_t open = 0;
        auto [first, last] = state.by_user.equal_range(user_id);
        // Sessions that were destroyed without being removed are not counted.
        for (auto it = first; it != last; ++it)
            open += it->second.expired() ? 0 : 1;
        if (open >= max_sockets_per_user) {
            // With eight sockets open, the ninth is closed. authenticated_ stays false, so end
            // still releases the address count. This takes queue_mutex_ while holding state.mutex;
            // locking them in the opposite order elsewhere could deadlock.
            close(4000, "too_many_sockets");
            return;
        }
        if (auto it = state.unauthenticated_by_address.find(remote_address_);
            it != state.unauthenticated_by_address.end() && --it->second <= 0)
            state.unauthenticated_by_address.erase(it);
        // Giving up the address count and joining by_user happen under one lock, so other threads
        // see the socket move in a single step.
        state.by_user.emplace(user_id, weak_from_this());
    }
    authenticated_ = true;
    user_id_ = std::move(user_id);
    // user_id_ is set by now, so frames recorded from here on go straight to the user's log,
    // behind the ones flushed here.
    flush_prelogin_log(user_id_);

    const auto &hooks = state.hooks;
    // A hook that is not set yields an empty list or null, so auth.ok has the same members either
    // way.
    boost::json::object ok{
        {"contacts", hooks.contact_records ? hooks.contact_records(app_, user_id_) : boost::json::array{}},
        {"incoming_contact_requests",
         hooks.incoming_requests ? hooks.incoming_requests(app_, user_id_) : boost::json::array{}},
        {"avatar", hooks.avatar ? hooks.avatar(app_, user_id_) : boost::json::value(nullptr)},
        {"avatar_url", hooks.avatar_url ? hooks.avatar_url(app_, user_id_) : boost::json::value(nullptr)},
    };
    send_frame("auth.ok", ok);
    // The client has no other way to learn who is around right now.
    for (const auto &contact : contact_ids(app_, user_id_)) {
        const auto status = presence_of(app_, contact);
        if (status != "offline")
            send_frame("presence.update", {{"user_id", contact}, {"status", status}});
    }
    // Held frames run after auth.ok and the presence updates are queued, so replies to them follow
    // the login answer. They are moved out first, leaving the session's own list empty while
    // handlers run.
    auto held = std::move(held_);
    held_.clear();
    held_bytes_ = 0;
    for (const auto &frame : held)
        handle_after_login(frame);
}

void ws_session::handle_after_login(const client_frame &frame) {
    // Tested for each frame, so if one held frame leads to a close, the remaining ones are
    // skipped.
    if (is_closing())
        return;
    if (frame.type == "presence.update") {
        const auto status = text_member(frame.payload, "status");
        // A missing status also fails here, which is why it can be dereferenced below. "offline"
        // is refused too: end sets it when the last socket closes.
        if (status != "online" && status != "typing" && status != "idle") {
            {
                std::lock_guard lock(state_of(app_).mutex);
                ++state_of(app_).invalid;
            }
            send_error("INVALID_INPUT", "status", frame.id);
            return;
        }
        set_presence(app_, user_id_, *status);
        return;
    }
    if (frame.type == "contacts.list") {
        const auto &hooks = state_of(app_).hooks;
        send_frame(
            "contacts.list",
            {{"contacts",
              hooks.contact_records ? hooks.contact_records(app_, user_id_) : boost::json::array{}},
             {"incoming_contact_requests",
              hooks.incoming_requests ? hooks.incoming_requests(app_, user_id_) : boost::json::array{}}});
        return;
    }
    const auto &handlers = state_of(app_).hooks.handlers;
    if (const auto it = handlers.find(frame.type); it != handlers.end()) {
        // The context carries a shared pointer, so a handler can keep the session beyond this
        // call, and the frame id, so that its reply can name the request.
        frame_context ctx{app_, shared_from_this(), user_id_, frame.id};
        try {
            it->second(ctx, frame.payload);
        } catch (const std::exception &error) {
            std::cerr << "ws handler " << frame.type << " failed: " << error.what() << "\n";
            // A handler that throws costs the client one error reply; the socket stays open.
            send_error("INTERNAL", "internal error", frame.id);
        }
    }
    // Unknown types are ignored: newer clients may speak frames this service does not know.
}

} // namespace zev::server::realtime
