#pragma once

// The notes of vaults. The client chooses a note's id, so that a resent POST is the same note.

#include "store/history_page.h"
#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct vault_note {
    std::string id;
    std::string vault_id;
    std::string body;
    std::int64_t created_at = 0;
    bool deleted = false;
};

// The note of that id in any vault (ids are unique across vaults).
[[nodiscard]] std::optional<vault_note> find_vault_note(connection &db, std::string_view id);
// The newest `limit` notes strictly older than the cursor, oldest first.
[[nodiscard]] std::vector<vault_note> vault_history(connection &db, std::string_view vault_id, int limit,
                                                    const std::optional<history_cursor> &cursor);
[[nodiscard]] std::vector<vault_note> vault_notes_by_ids(connection &db, std::string_view vault_id,
                                                         const std::vector<std::string> &ids);
// Whose vault it is; nothing for a vault that does not exist.
[[nodiscard]] std::optional<std::string> vault_owner_id(connection &db, std::string_view vault_id);
[[nodiscard]] std::int64_t latest_vault_note_time(connection &db, std::string_view vault_id);

// The calls below write: run them inside database::write.
void insert_vault_note(connection &db, const vault_note &note);
// Deleted, its body cleared.
void delete_vault_note(connection &db, std::string_view id);

} // namespace zev::server::store
