#pragma once

// What the workspace routes share: the caller's place in a workspace, the JSON records of
// workspaces, topics and members, and the notice that a workspace changed.

#include "blobs/blob_files.h"
#include "http/net.h"
#include "store/database.h"
#include "store/topics.h"
#include "store/workspaces.h"

#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// The main AI bot, listed as a member with the role "bot" while the workspace's AI is on.
inline constexpr std::string_view workspace_bot_id = "00000000-0000-4000-8000-000000000002";
inline constexpr std::string_view workspace_bot_username = "tavrick_ai";

// The caller's row in a workspace and the view of its topics that row gives.
struct workspace_caller {
    std::string user_id;
    store::membership membership;

    [[nodiscard]] const std::string &role() const { return membership.role; }
    [[nodiscard]] const store::workspace_row &workspace() const { return membership.workspace; }
    // The owner sees every topic; everybody else the public ones and those that list them.
    [[nodiscard]] store::topic_viewer viewer() const { return {user_id, membership.role == "owner"}; }
};

// The caller's row, or 403 NOT_MEMBER (also for a workspace that does not exist, so that ids
// of other people's workspaces tell nothing).
[[nodiscard]] std::variant<workspace_caller, response> caller_in(store::connection &db, std::string_view workspace_id,
                                                                 std::string_view user_id);

// Inside a function that answers a response (the body of a read or write): binds `name` to the
// caller's place in the workspace, or returns the refusal.
#define ZEV_WORKSPACE_CALLER_OR_RETURN(name, db, workspace_id, user_id)                                     \
    auto name##_found = ::zev::server::api::caller_in((db), (workspace_id), (user_id));                      \
    if (auto *name##_refusal = std::get_if<::zev::server::response>(&name##_found))                          \
        return std::move(*name##_refusal);                                                                   \
    const auto &name = std::get<::zev::server::api::workspace_caller>(name##_found)

// Where a stored workspace picture is served, and the URL set that names it for every use.
[[nodiscard]] std::string workspace_avatar_url(std::string_view avatar_id);
[[nodiscard]] boost::json::object avatar_urls_json(std::string_view url);

// The stored workspace pictures, under data_dir/workspace-avatars and named by server ids.
[[nodiscard]] blobs::blob_files workspace_avatar_files(const app_context &app);
// Registered with the workspace routes: the picture upload and the public picture GET.
void add_workspace_avatar_routes(app_context &app);

[[nodiscard]] boost::json::object workspace_json(const store::membership &membership,
                                                 const store::unread_totals &totals);
// The topic as the viewer sees it; `can_edit_privacy` only appears when true.
[[nodiscard]] boost::json::object topic_json(const store::user_topic &topic, bool can_edit_privacy);
[[nodiscard]] boost::json::object member_json(std::string_view user_id, std::string_view username,
                                              std::string_view role);
// The members, and the bot while the workspace's AI is on.
[[nodiscard]] boost::json::array members_json(const std::vector<store::member_row> &members, bool ai_enabled);

// The creator of a private topic and the workspace's admins may change its privacy.
[[nodiscard]] bool may_edit_privacy(const workspace_caller &caller, const store::topic_row &topic);

// Tells `recipients` that the workspace's topics or members changed (their lists reload), once
// the write commits.
void announce_workspace_change(app_context &app, store::write_transaction &tx, std::string_view workspace_id,
                               std::vector<std::string> recipients);

} // namespace zev::server::api
