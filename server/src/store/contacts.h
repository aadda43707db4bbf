#pragma once

// The contact graph: who may write to whom. A contact is stored once per direction, so a user's
// list is one index range.

#include "store/sqlite.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct contact_row {
    std::string user_id;
    std::string username;
    std::int64_t created_at = 0;
};

[[nodiscard]] bool are_contacts(connection &db, std::string_view user_id, std::string_view other_id);
// Oldest contact first.
[[nodiscard]] std::vector<contact_row> list_contacts(connection &db, std::string_view user_id);

// Makes the two users contacts of each other (a write); an existing pair stays as it is.
void add_contact_pair(connection &db, std::string_view a, std::string_view b, std::int64_t now_ms);

} // namespace zev::server::store
