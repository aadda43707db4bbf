#pragma once

// Fan-out to users' sockets, presence, and the per-user sequence counter. These are the
// calls other feature areas make to push frames; all of them may be called from any thread.

#include "store/database.h"

#include <boost/json.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server {
struct app_context;
}

namespace zev::server::realtime {

class ws_session;
struct realtime_state;

[[nodiscard]] realtime_state &state_of(app_context &app);

// Authenticated sockets of one user, oldest first.
[[nodiscard]] std::vector<std::shared_ptr<ws_session>> sockets_of(app_context &app,
                                                                  const std::string &user_id);

// Sends one frame to every authenticated socket of the user; returns how many got it.
std::size_t publish(app_context &app, const std::string &user_id, std::string_view type,
                    const boost::json::object &payload);

// A numbered event inside the write that makes the change it announces: draws the user's next
// `seq` (live frames and the sync feed share one strictly increasing, gap-free sequence, so a
// client can tell from a gap that it missed an event), and sends the frame with `seq` added
// once the write commits. Frames leave in the order their numbers were drawn. Returns the
// number.
std::int64_t publish_numbered(app_context &app, store::write_transaction &tx, const std::string &user_id,
                              std::string_view type, boost::json::object payload);
// The same for a frame that announces nothing else: a write of its own.
std::int64_t publish_numbered(app_context &app, const std::string &user_id, std::string_view type,
                              boost::json::object payload);
// A number for an event that only the sync feed carries, in a write of its own.
[[nodiscard]] std::int64_t next_seq(app_context &app, const std::string &user_id);

// Records the user's status and tells their contacts.
void set_presence(app_context &app, const std::string &user_id, std::string_view status);
[[nodiscard]] std::string presence_of(app_context &app, const std::string &user_id);
// When the user's last socket closed (ms), for the `last_seen` of contact records.
[[nodiscard]] std::optional<std::int64_t> last_seen_of(app_context &app, const std::string &user_id);

// Ends every socket of the user with sys.error AUTH_TOKEN_INVALID (their tokens were revoked).
void revoke_user_sockets(app_context &app, const std::string &user_id);

[[nodiscard]] std::vector<std::string> contact_ids(app_context &app, const std::string &user_id);

} // namespace zev::server::realtime
