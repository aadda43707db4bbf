#pragma once

#include "store/users.h"

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// Administrators and the users listed in inviter_usernames.
[[nodiscard]] bool may_create_registration_invites(const app_context &app, const store::user_record &user);

} // namespace zev::server::api
