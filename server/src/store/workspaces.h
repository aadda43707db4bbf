#pragma once

// Workspaces, their members and their plan payments.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct workspace_row {
    std::string id;
    std::string name;
    std::string owner_id;
    bool ai_enabled = false;
    std::string tier = "free";
    std::int64_t created_at = 0;
    std::optional<std::string> avatar_id;
};

// One workspace as one member sees it.
struct membership {
    workspace_row workspace;
    std::string role;
    std::int64_t joined_at = 0;
};

struct member_row {
    std::string user_id;
    std::string username;
    std::string role;
    std::int64_t joined_at = 0;
};

[[nodiscard]] std::optional<workspace_row> find_workspace(connection &db, std::string_view id);
// The user's row in the workspace: "owner", "admin" or "member"; nothing for a non-member.
[[nodiscard]] std::optional<membership> find_membership(connection &db, std::string_view workspace_id,
                                                        std::string_view user_id);
// The user's workspaces, in the order they joined.
[[nodiscard]] std::vector<membership> memberships_of(connection &db, std::string_view user_id);
[[nodiscard]] std::int64_t count_owned_workspaces(connection &db, std::string_view user_id);
// Members in the order they joined.
[[nodiscard]] std::vector<member_row> members_of(connection &db, std::string_view workspace_id);
[[nodiscard]] std::vector<std::string> member_ids(connection &db, std::string_view workspace_id);

// The calls below write: run them inside database::write.

void insert_workspace(connection &db, const workspace_row &workspace);
void rename_workspace(connection &db, std::string_view id, std::string_view name);
void set_workspace_ai_enabled(connection &db, std::string_view id, bool enabled);
// Returns the id of the picture it replaces.
std::optional<std::string> set_workspace_avatar(connection &db, std::string_view id, std::string_view avatar_id);
void set_workspace_tier(connection &db, std::string_view id, std::string_view tier);
// Topics, members, pins and payments go with it.
void delete_workspace(connection &db, std::string_view id);
void insert_member(connection &db, std::string_view workspace_id, std::string_view user_id, std::string_view role,
                   std::int64_t joined_at);
void set_member_role(connection &db, std::string_view workspace_id, std::string_view user_id, std::string_view role);
// Also drops the member's places on the workspace's private topics and their topic state.
void delete_member(connection &db, std::string_view workspace_id, std::string_view user_id);

struct plan_payment {
    std::string id;
    std::string workspace_id;
    std::string tier;
    std::int64_t amount_minor = 0;
    std::string status;
    std::string created_by;
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
};
void insert_plan_payment(connection &db, const plan_payment &payment);
[[nodiscard]] std::optional<plan_payment> find_plan_payment(connection &db, std::string_view id);
void set_plan_payment_status(connection &db, std::string_view id, std::string_view status);

} // namespace zev::server::store
