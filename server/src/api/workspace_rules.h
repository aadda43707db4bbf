#pragma once

// Who may do what in a workspace, and what a name may be. The same table the web app offers its
// actions from (workspaces/roles.ts); the service answers every route by it, whatever the
// client offered.

#include <optional>
#include <string>
#include <string_view>

namespace zev::server::api {

enum class workspace_action {
    create_topic,
    rename_workspace,
    change_avatar,
    switch_ai,
    delete_workspace,
    change_roles,
    leave_workspace,
    pay_plan,
    // pin for everybody, icon and colour, AI visibility, rename and delete of a topic
    manage_topic,
};

// "owner", "admin" and "member" rows act as themselves; any other role acts as a member.
[[nodiscard]] bool may(std::string_view role, workspace_action action);
// Adding a member with `granted` ("member" or "admin").
[[nodiscard]] bool may_add_member(std::string_view role, std::string_view granted);
// Changing the role of a row with `target` role (between "member" and "admin").
[[nodiscard]] bool may_change_role(std::string_view role, std::string_view target);
[[nodiscard]] bool may_remove_member(std::string_view role, std::string_view target);
[[nodiscard]] bool is_workspace_admin(std::string_view role);

// Workspace, topic and other names: trimmed, 1 to 128 characters (code points); nothing when
// outside that.
[[nodiscard]] std::optional<std::string> valid_name(std::string_view raw);

inline constexpr std::string_view general_topic_name = "general";
inline constexpr std::size_t max_owned_workspaces = 50;
inline constexpr std::size_t max_name_code_points = 128;

// One of the ten colour variants of topics.
[[nodiscard]] bool is_color_variant(std::string_view value);
// An icon of the catalogue: 1 to 64 of a-z 0-9 "-" "_".
[[nodiscard]] bool is_icon_key(std::string_view value);
[[nodiscard]] bool is_notify_mode(std::string_view value);

} // namespace zev::server::api
