#pragma once

namespace zev::server {

struct app_context;

// Registration with invites, e-mail verification, password reset, user-name changes, the
// registration invites and, for a loopback service in test mode, the dev mailbox.
void add_account_flow_routes(app_context &app);

} // namespace zev::server
