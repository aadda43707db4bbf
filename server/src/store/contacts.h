#pragma once

// The contact graph: who may write to whom. A contact is stored once per direction, so a user's
// list is one index range.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct contact_row {
    std::string user_id;
    std::string username;
    std::int64_t created_at = 0;
};

struct contact_request_row {
    std::string from_id;
    std::string username; // the requester's
};

[[nodiscard]] bool are_contacts(connection &db, std::string_view user_id, std::string_view other_id);
// Oldest contact first.
[[nodiscard]] std::vector<contact_row> list_contacts(connection &db, std::string_view user_id);
[[nodiscard]] std::optional<contact_row> find_contact(connection &db, std::string_view user_id,
                                                      std::string_view contact_id);
// Requests waiting for the user's answer, oldest first.
[[nodiscard]] std::vector<contact_request_row> incoming_requests(connection &db, std::string_view to_id);
[[nodiscard]] bool has_request(connection &db, std::string_view from_id, std::string_view to_id);

// Makes the two users contacts of each other (a write); an existing pair stays as it is.
void add_contact_pair(connection &db, std::string_view a, std::string_view b, std::int64_t now_ms);
// A repeated request keeps its first time.
void add_request(connection &db, std::string_view from_id, std::string_view to_id, std::int64_t now_ms);
// Requests between the two, in either direction.
void delete_requests_between(connection &db, std::string_view a, std::string_view b);
// Both directions; false when they were not contacts.
bool remove_contact_pair(connection &db, std::string_view a, std::string_view b);

} // namespace zev::server::store
