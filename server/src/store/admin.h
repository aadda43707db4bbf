#pragma once

// What the administration reads and writes: the service's counts, users with their message and
// upload counts, the admin flag, premium credit balances and the platform each client reports.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// The service's own accounts: the news channel and the AI bots.
inline constexpr std::string_view service_bot_id = "00000000-0000-4000-8000-000000000001";
inline constexpr std::string_view ai_bot_id = "00000000-0000-4000-8000-000000000002";

struct blob_usage {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
};

// Confirmed uploads by kind. The service keeps no separate store of the old end-to-end
// attachments, so `attachment` stays empty.
struct upload_usage {
    blob_usage attachment;
    blob_usage dm;
    blob_usage workspace;
    blob_usage vault;
};

struct service_counts {
    std::int64_t human_users = 0;
    std::int64_t bot_users = 0;
    std::int64_t registrations_last_7d = 0;
    std::int64_t invites_pending = 0;
    std::int64_t dm_messages = 0; // between people, news included
    std::int64_t ai_messages = 0; // to or from an AI bot
    upload_usage uploads;
};
[[nodiscard]] service_counts count_service(connection &db, std::int64_t now_ms);

struct user_usage_row {
    std::string id;
    std::string username;
    std::optional<std::string> email;
    bool is_bot = false;
    std::int64_t dm_sent = 0; // to people
    std::int64_t ai_sent = 0; // to the AI bots
    upload_usage uploads;
};
// Accounts that are not deleted, newest first.
[[nodiscard]] std::vector<user_usage_row> users_page(connection &db, int limit, int offset);
[[nodiscard]] std::int64_t count_accounts(connection &db);

struct admin_row {
    std::string id;
    std::string username;
    std::optional<std::string> email;
};
// People with the admin flag or one of `listed` user names, by user name.
[[nodiscard]] std::vector<admin_row> admins(connection &db, const std::vector<std::string> &listed);

// People (no bots, not deleted), or those whose client last reported `platform`.
[[nodiscard]] std::vector<std::string> people_ids(connection &db);
[[nodiscard]] std::vector<std::string> people_on_platform(connection &db, std::string_view platform);

struct client_platform_row {
    std::string user_id;
    std::string platform;
    std::int64_t reported_at = 0;
};
// Every user's last report, the most recent first.
[[nodiscard]] std::vector<client_platform_row> client_platforms(connection &db);

// The calls below write: run them inside database::write.
void set_admin_flag(connection &db, std::string_view user_id, bool is_admin);
// Adds to the balance and returns the new one.
std::int64_t add_premium_credits(connection &db, std::string_view user_id, std::int64_t credits,
                                 std::int64_t now_ms);
void set_client_platform(connection &db, std::string_view user_id, std::string_view platform,
                         std::int64_t now_ms);

} // namespace zev::server::store
