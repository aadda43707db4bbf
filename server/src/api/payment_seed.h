#pragma once

// The test seed's payment keys: users marked `integration_manager`, and
// `workspace_pay_permissions` [{workspace, username}], the /pay permissions on a whole
// workspace that no call of the client makes.

#include "store/database.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

struct workspace_pay_permission_seed {
    std::string workspace; // name, slug or id
    std::string username;
};

// The entries, or nothing when the key holds anything else.
[[nodiscard]] std::optional<std::vector<workspace_pay_permission_seed>>
read_workspace_pay_permissions(const boost::json::value *key);

// Inside the seed's write; false when a workspace or user it names is not there.
[[nodiscard]] bool seed_workspace_pay_permissions(app_context &app, store::write_transaction &tx,
                                                  const std::vector<workspace_pay_permission_seed> &seeds);

// Marks the seeded users the platform's integration manager (until the next reset).
void seed_integration_managers(app_context &app, const std::vector<std::string> &usernames);

} // namespace zev::server::api
