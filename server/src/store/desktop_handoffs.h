#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::store {

// A desktop's sign-in waiting for the browser. Only the SHA-256 of its secret is kept.
struct desktop_handoff {
    std::string secret_digest;
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
    std::optional<std::string> user_id; // set by the browser's completion
    int wrong_secrets = 0;
};

[[nodiscard]] std::optional<desktop_handoff> find_handoff(connection &db, std::string_view id);

// The calls below write: run them inside database::write.
void store_handoff(connection &db, std::string_view id, std::string_view secret_digest, std::int64_t now_ms,
                   std::int64_t expires_at_ms);
// Binds the hand-off to the user; false when it was completed already.
[[nodiscard]] bool complete_handoff(connection &db, std::string_view id, std::string_view user_id);
// Counts a consume with a wrong secret; returns the count so far.
int count_wrong_secret(connection &db, std::string_view id);
void delete_handoff(connection &db, std::string_view id);

} // namespace zev::server::store
