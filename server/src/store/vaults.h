#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct vault_record {
    std::string id;
    std::string owner_id;
    std::string name;
    std::string vault_type; // "notes", "board" or "documentation"
    bool locked = false;
    std::optional<std::string> icon_key;
    std::optional<std::string> board_id;
    std::int64_t created_at = 0;
};

// The user's vaults in creation order.
[[nodiscard]] std::vector<vault_record> vaults_of(connection &db, std::string_view owner_id);
// The vault only when `owner_id` owns it: another user's vault reads as absent.
[[nodiscard]] std::optional<vault_record> owned_vault(connection &db, std::string_view vault_id,
                                                      std::string_view owner_id);
[[nodiscard]] std::int64_t vault_count(connection &db, std::string_view owner_id);

// The calls below write: run them inside database::write.
void insert_vault(connection &db, const vault_record &vault);
void update_vault(connection &db, const vault_record &vault);
void delete_vault(connection &db, std::string_view vault_id);

// The Argon2id hash of the user's vault PIN, if one is set.
[[nodiscard]] std::optional<std::string> vault_pin_hash(connection &db, std::string_view user_id);
// Sets the first PIN; false when one exists already (nothing written).
[[nodiscard]] bool insert_vault_pin(connection &db, std::string_view user_id, std::string_view hash,
                                    std::int64_t now_ms);
void replace_vault_pin(connection &db, std::string_view user_id, std::string_view hash, std::int64_t now_ms);

} // namespace zev::server::store
