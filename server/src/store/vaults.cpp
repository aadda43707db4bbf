/*
 * Keeps vaults and the PIN hash of each user. Vault reads share one column list and read_vault.
 * The PIN is stored by user, not by vault, so one hash serves all of a user's vaults; hashing and
 * checking it are left to the callers. The first PIN goes in through insert_vault_pin and later
 * ones through replace_vault_pin.
 */
#include "store/vaults.h"

namespace zev::server::store {
namespace {

// Joined with the rest of each query at compile time, so every statement stays one literal.
#define ZEV_VAULT_COLUMNS \
    "SELECT id, owner_id, name, vault_type, locked, icon_key, board_id, created_at FROM vaults "

// Column indexes follow ZEV_VAULT_COLUMNS; change the two together.
vault_record read_vault(const statement &stmt) {
    vault_record vault;
    vault.id = stmt.column_text(0);
    vault.owner_id = stmt.column_text(1);
    vault.name = stmt.column_text(2);
    vault.vault_type = stmt.column_text(3);
    vault.locked = stmt.column_int64(4) != 0;
    vault.icon_key = stmt.column_optional_text(5);
    vault.board_id = stmt.column_optional_text(6);
    vault.created_at = stmt.column_int64(7);
    return vault;
}

} // namespace

// The id breaks ties between vaults created at the same time, which keeps the order stable from
// call to call.
std::vector<vault_record> vaults_of(connection &db, std::string_view owner_id) {
    auto stmt = db.prepare(ZEV_VAULT_COLUMNS "WHERE owner_id = ?1 ORDER BY created_at, id");
    stmt.bind(1, owner_id);
    std::vector<vault_record> vaults;
    while (stmt.step())
        vaults.push_back(read_vault(stmt));
    return vaults;
}

// Ownership is part of the WHERE clause, so the caller cannot tell a foreign vault from a missing
// one.
std::optional<vault_record> owned_vault(connection &db, std::string_view vault_id, std::string_view owner_id) {
    auto stmt = db.prepare(ZEV_VAULT_COLUMNS "WHERE id = ?1 AND owner_id = ?2");
    stmt.bind(1, vault_id).bind(2, owner_id);
    if (!stmt.step())
        return std::nullopt;
    return read_vault(stmt);
}

std::int64_t vault_count(connection &db, std::string_view owner_id) {
    auto stmt = db.prepare("SELECT COUNT(*) FROM vaults WHERE owner_id = ?1");
    stmt.bind(1, owner_id);
    // COUNT without GROUP BY yields exactly one row, 0 for a user with no vaults, so the result of
    // step needs no test.
    stmt.step();
    return stmt.column_int64(0);
}

void insert_vault(connection &db, const vault_record &vault) {
    db.prepare("INSERT INTO vaults (id, owner_id, name, vault_type, locked, icon_key, board_id, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, vault.id)
        .bind(2, vault.owner_id)
        .bind(3, vault.name)
        .bind(4, vault.vault_type)
        .bind(5, vault.locked)
        .bind(6, vault.icon_key)
        .bind(7, vault.board_id)
        .bind(8, vault.created_at)
        .run();
}

// Writes only name, locked and icon_key; changes to the other fields of the record are ignored.
// Ownership is not checked here, so look the vault up with owned_vault first.
void update_vault(connection &db, const vault_record &vault) {
    db.prepare("UPDATE vaults SET name = ?2, locked = ?3, icon_key = ?4 WHERE id = ?1")
        .bind(1, vault.id)
        .bind(2, vault.name)
        .bind(3, vault.locked)
        .bind(4, vault.icon_key)
        .run();
}

void delete_vault(connection &db, std::string_view vault_id) {
    db.prepare("DELETE FROM vaults WHERE id = ?1").bind(1, vault_id).run();
}

std::optional<std::string> vault_pin_hash(connection &db, std::string_view user_id) {
    auto stmt = db.prepare("SELECT pin_hash FROM vault_pins WHERE user_id = ?1");
    stmt.bind(1, user_id);
    if (!stmt.step())
        return std::nullopt;
    return stmt.column_text(0);
}

// The conflict clause makes check and insert one statement, so an existing PIN is never
// overwritten.
bool insert_vault_pin(connection &db, std::string_view user_id, std::string_view hash, std::int64_t now_ms) {
    db.prepare("INSERT INTO vault_pins (user_id, pin_hash, updated_at) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (user_id) DO NOTHING")
        .bind(1, user_id)
        .bind(2, hash)
        .bind(3, now_ms)
        .run();
    // The count is 1 for a new row and 0 when the conflict clause skipped it. It belongs to the
    // latest write on the connection, so no other statement may come between.
    return db.changes() == 1;
}

// Only updates: for a user with no PIN yet it writes nothing and does not say so.
void replace_vault_pin(connection &db, std::string_view user_id, std::string_view hash, std::int64_t now_ms) {
    db.prepare("UPDATE vault_pins SET pin_hash = ?2, updated_at = ?3 WHERE user_id = ?1")
        .bind(1, user_id)
        .bind(2, hash)
        .bind(3, now_ms)
        .run();
}

} // namespace zev::server::store
