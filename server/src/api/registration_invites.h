#pragma once

#include "store/users.h"

#include <string>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// Administrators and the users listed in inviter_usernames.
inline constexpr std::size_t max_invite_comment = 500;

struct invite_link {
    std::string token;
    std::string signup_path;
    std::string signup_url;
};
// Stores a new invite valid for seven days (only the digest of its token is kept).
[[nodiscard]] invite_link issue_registration_invite(app_context &app, const std::string &creator_id,
                                                   const std::string &comment);

[[nodiscard]] bool may_create_registration_invites(const app_context &app, const store::user_record &user);

} // namespace zev::server::api
