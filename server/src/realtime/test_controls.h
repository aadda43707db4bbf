#pragma once

namespace zev::server {
struct app_context;
}

namespace zev::server::realtime {

// The /__test/ws/ controls (inject, sys-error, close, pong, refuse, presence, received) and the
// fixture route for a user's legacy keys. The pipeline answers them only in test mode.
void add_realtime_test_routes(app_context &app);

} // namespace zev::server::realtime
