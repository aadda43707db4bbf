#pragma once

// The preferences the service keeps for each user, so that they follow the account.

#include "store/sqlite.h"

#include <optional>
#include <string>
#include <string_view>

namespace zev::server::store {

struct preferences_row {
    std::optional<std::string> hot_workspace_id;
    bool dm_preview_blur = false;
    bool pelmar_ui_v2 = true;
};

// The user's preferences; the defaults until they change one.
[[nodiscard]] preferences_row preferences_of(connection &db, std::string_view user_id);
// Writes: run inside database::write.
void store_preferences(connection &db, std::string_view user_id, const preferences_row &preferences);

} // namespace zev::server::store
