#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct invite_row {
    std::string id;
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
    std::string comment;
    std::optional<std::string> consumed_by_username;
};

// Valid means known, unused and unexpired.
[[nodiscard]] bool invite_is_valid(connection &db, std::string_view digest, std::int64_t now_ms);
// Newest first.
[[nodiscard]] std::vector<invite_row> invites_of(connection &db, std::string_view creator_id);

// The calls below write: run them inside database::write.
void store_invite(connection &db, std::string_view id, std::string_view digest, std::string_view creator_id,
                  std::string_view comment, std::int64_t now_ms, std::int64_t expires_at_ms);
// Spends the invite on the new account; false when it was spent or expired meanwhile.
[[nodiscard]] bool consume_invite(connection &db, std::string_view digest, std::string_view user_id,
                                  std::int64_t now_ms);

} // namespace zev::server::store
