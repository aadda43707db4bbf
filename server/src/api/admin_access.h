#pragma once

#include "http/net.h"

#include <optional>

namespace zev::server {

struct request_context;

// The check of an administrator route: a session of a user with the admin flag (granted or
// listed in admin_usernames), or the emergency credential as the bearer token. The credential
// counts only under /api/admin/; wrong ones are throttled per address and logged without
// their value. Nothing when the caller may go on, else the refusal.
[[nodiscard]] std::optional<response> authorize_administrator(request_context &ctx);

} // namespace zev::server
