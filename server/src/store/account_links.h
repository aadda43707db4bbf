#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zev::server::store {

// One-time links mailed to a user. Only the SHA-256 of the link's secret is stored.
enum class link_kind { verify_email, password_reset };

enum class link_state { valid, unknown, used, expired };

struct link_lookup {
    link_state state = link_state::unknown;
    std::string user_id;
};

[[nodiscard]] link_lookup find_link(connection &db, link_kind kind, std::string_view digest,
                                    std::int64_t now_ms);

// The calls below write: run them inside database::write.
void store_link(connection &db, link_kind kind, std::string_view digest, std::string_view user_id,
                std::int64_t now_ms, std::int64_t expires_at_ms);
// Marks the link used; false when someone else used it first.
[[nodiscard]] bool use_link(connection &db, link_kind kind, std::string_view digest, std::int64_t now_ms);
// Older links of the same kind stop working once a new one is used.
void retire_links(connection &db, link_kind kind, std::string_view user_id, std::int64_t now_ms);

} // namespace zev::server::store
