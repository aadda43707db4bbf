#pragma once

#include "http/net.h"
#include "realtime/frames.h"
#include "realtime/realtime_state.h"

#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zev::server {
struct app_context;
}

namespace zev::server::realtime {

// One WebSocket connection, on its connection's strand. Reads run in run(); writes go through a
// queue drained by one writer coroutine, because Beast allows a single outstanding write per
// stream. The sending calls may come from any thread (a publish from another user's handler):
// the queue has its own lock, and frames leave in the order they were queued.
class ws_session : public std::enable_shared_from_this<ws_session> {
  public:
    ws_session(websocket::stream<beast::tcp_stream> ws, app_context &app, std::string remote_address,
               std::optional<std::string> client_version);

    // Completes the opening handshake; false when the peer went away meanwhile.
    net::awaitable<bool> accept(const request &req);
    // Runs the connection to its end.
    net::awaitable<void> run();

    // These four may be called from any thread.
    void send_frame(std::string_view type, const boost::json::object &payload);
    void send_text(std::shared_ptr<const std::string> text);
    void send_error(std::string_view code, std::string_view message, std::optional<std::string> reply_to,
                    boost::json::object extra = {});
    // Queues a close after whatever is already queued.
    void close(std::uint16_t code, std::string reason);

    [[nodiscard]] const std::string &user_id() const { return user_id_; }
    [[nodiscard]] bool authenticated() const { return authenticated_; }
    [[nodiscard]] std::uint64_t serial() const { return serial_; }

  private:
    struct close_request {
        std::uint16_t code;
        std::string reason;
    };
    using outgoing = std::variant<std::shared_ptr<const std::string>, close_request>;

    void enqueue(outgoing item);
    [[nodiscard]] bool is_closing();
    net::awaitable<void> write_loop();
    net::awaitable<void> login_deadline();
    net::awaitable<void> idle_watch();
    // 30 frames a second with bursts of 120; a socket that keeps flooding is closed with 4000.
    bool take_frame_allowance();
    void handle_text(std::string_view text);
    void handle_frame(client_frame frame);
    void handle_ping(const client_frame &frame);
    void handle_auth_response(const client_frame &frame);
    void complete_login(std::string user_id);
    void handle_after_login(const client_frame &frame);
    void record_received(const client_frame &frame);
    void file_received(const std::string &user_id, received_frame entry);
    void flush_prelogin_log(const std::string &user_id);
    void end();

    websocket::stream<beast::tcp_stream> ws_;
    app_context &app_;
    std::string remote_address_;
    std::optional<std::string> client_version_;
    // The outgoing side, shared with other threads.
    std::mutex queue_mutex_;
    std::deque<outgoing> queue_;
    bool closing_ = false;        // a close is queued: nothing more is accepted
    bool writer_done_ = false;    // the connection ended: the writer stops once the queue is empty
    bool writer_waiting_ = false; // the writer sleeps on wake_ until something is queued
    net::steady_timer wake_;      // touched only on the strand

    // Everything below is touched only on the strand.
    bool ended_ = false;

    std::vector<unsigned char> challenge_;
    std::int64_t challenge_at_ms_ = 0;
    bool login_attempted_ = false;
    bool authenticated_ = false;
    std::string user_id_;
    std::string presence_state_ = "foreground";
    std::vector<client_frame> held_;
    std::vector<received_frame> prelogin_log_;
    std::size_t held_bytes_ = 0;
    std::size_t last_text_size_ = 0;
    std::uint64_t serial_;
    std::chrono::steady_clock::time_point last_refill_;
    std::chrono::steady_clock::time_point last_received_;
    double allowance_ = 120;
    int refused_in_row_ = 0;
};

} // namespace zev::server::realtime
