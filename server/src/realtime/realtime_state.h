#pragma once

// The WebSocket side's shared state: who is connected, presence and the knobs the test controls
// turn. Sessions run on every I/O thread, each on its own strand; the mutex guards the maps,
// and the hooks are filled in at start-up, before the listener accepts.

#include "http/net.h"

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zev::server {
struct app_context;
}

namespace zev::server::realtime {

class ws_session;

// What a handler of a client frame gets: the sending socket's user and a way to answer.
struct frame_context {
    app_context &app;
    std::shared_ptr<ws_session> origin;
    std::string user_id;
    std::string frame_id;
};

// Handlers of client frame types that other feature areas own (messages, contacts requests,
// workspaces, calls). They run after login, in order per socket.
using frame_handler = std::function<void(frame_context &ctx, const boost::json::object &payload)>;

// Where the contact graph lives is the REST side's business; it plugs its queries in here.
struct realtime_hooks {
    std::function<std::vector<std::string>(app_context &, const std::string &user_id)> contact_ids;
    std::function<boost::json::array(app_context &, const std::string &user_id)> contact_records;
    std::function<boost::json::array(app_context &, const std::string &user_id)> incoming_requests;
    std::function<boost::json::value(app_context &, const std::string &user_id)> avatar;
    std::function<boost::json::value(app_context &, const std::string &user_id)> avatar_url;
    std::function<void(app_context &, const std::string &user_id)> on_last_socket_closed;
    std::unordered_map<std::string, frame_handler> handlers;
};

enum class pong_mode { normal, withhold, delay };

struct pong_setting {
    pong_mode mode = pong_mode::normal;
    std::chrono::milliseconds delay{0};
};

struct received_frame {
    std::int64_t at_ms = 0;
    boost::json::object frame; // as received, with access_token redacted
};

struct presence_record {
    std::string status = "offline";
    std::optional<std::int64_t> last_seen_ms;
};

struct realtime_state {
    realtime_hooks hooks;

    std::mutex mutex;
    std::multimap<std::string, std::weak_ptr<ws_session>> by_user; // authenticated sockets
    std::unordered_map<std::string, int> unauthenticated_by_address;
    std::unordered_map<std::string, presence_record> presence;
    std::unordered_map<std::string, std::string> registered_ed_keys; // user id → Base64 key (fixtures)
    std::unordered_map<std::string, pong_setting> pong_by_user;
    std::optional<pong_setting> pong_default;
    std::unordered_map<std::string, std::vector<received_frame>> received;
    std::uint64_t dropped = 0;                            // not JSON, not a frame, binary
    std::uint64_t invalid = 0;                            // a known type with a malformed payload
    std::chrono::steady_clock::time_point refuse_until{}; // under the mutex
    // The client pings every 25 s; a socket silent for three of those is gone.
    std::atomic<std::chrono::milliseconds> idle_limit{std::chrono::seconds(75)};
    // Sustained frames per second one socket may send; bursts above it draw on a fixed allowance.
    std::atomic<double> frames_per_second{30};
};

} // namespace zev::server::realtime
