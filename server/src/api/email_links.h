#pragma once

#include "store/database.h"
#include "store/users.h"

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// Stores a fresh verification link for the user in `tx` and mails it once `tx` commits.
void send_verification_mail(app_context &app, store::write_transaction &tx, const store::user_record &user);

} // namespace zev::server::api
