#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct studio_record {
    std::string id;
    std::string owner_id;
    std::string name;
    bool is_default = false; // the owner's active studio; exactly one while any exist
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
};

// The user's studios, oldest first.
[[nodiscard]] std::vector<studio_record> studios_of(connection &db, std::string_view owner_id);
// The studio only when `owner_id` owns it: another user's studio reads as absent.
[[nodiscard]] std::optional<studio_record> owned_studio(connection &db, std::string_view studio_id,
                                                        std::string_view owner_id);
[[nodiscard]] std::int64_t studio_count(connection &db, std::string_view owner_id);
// The creation time of the user's newest studio, if any.
[[nodiscard]] std::optional<std::int64_t> newest_studio_time(connection &db, std::string_view owner_id);

// The calls below write: run them inside database::write.
void insert_studio(connection &db, const studio_record &studio);
void rename_studio(connection &db, std::string_view studio_id, std::string_view name, std::int64_t now_ms);
// Makes the studio the owner's only active one.
void make_studio_active(connection &db, std::string_view owner_id, std::string_view studio_id);
// Deletes the studio; when it was the active one, the newest remaining studio takes its place.
void delete_studio(connection &db, const studio_record &studio);

} // namespace zev::server::store
