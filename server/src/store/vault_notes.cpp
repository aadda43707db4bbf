/*
 * Stores vault notes and reads them back singly, by page or by a list of ids. Reads of whole notes
 * share one column list and read_note. Deleting keeps the row and only marks it, so the reads here
 * still return deleted notes, with an empty body.
 */
#include "store/vault_notes.h"

#include <algorithm>

namespace zev::server::store {
namespace {

// Ends in a space so that a WHERE literal can be joined on; read_note depends on this column
// order.
#define ZEV_VAULT_NOTE_COLUMNS "SELECT id, vault_id, body, created_at, deleted FROM vault_notes "

vault_note read_note(const statement &stmt) {
    return {stmt.column_text(0), stmt.column_text(1), stmt.column_text(2), stmt.column_int64(3),
            stmt.column_int64(4) != 0};
}

} // namespace

std::optional<vault_note> find_vault_note(connection &db, std::string_view id) {
    auto stmt = db.prepare(ZEV_VAULT_NOTE_COLUMNS "WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return read_note(stmt);
}

std::vector<vault_note> vault_history(connection &db, std::string_view vault_id, int limit,
                                      const std::optional<history_cursor> &cursor) {
    // The page arrives newest first and is turned round: of notes made at 1, 2, 3 and 4, a limit
    // of 2 fetches 4, 3 and returns 3, 4.
    auto page = newest_first_page(db, ZEV_VAULT_NOTE_COLUMNS "WHERE vault_id = ?1", vault_id, limit, cursor,
                                  read_note);
    std::reverse(page.begin(), page.end());
    return page;
}

// Keeps the order of `ids`, repeats included, and silently skips ids that are unknown or belong to
// another vault.
std::vector<vault_note> vault_notes_by_ids(connection &db, std::string_view vault_id,
                                           const std::vector<std::string> &ids) {
    std::vector<vault_note> out;
    for (const auto &id : ids) {
        auto found = find_vault_note(db, id);
        if (found && found->vault_id == vault_id)
            out.push_back(std::move(*found));
    }
    return out;
}

std::optional<std::string> vault_owner_id(connection &db, std::string_view vault_id) {
    auto stmt = db.prepare("SELECT owner_id FROM vaults WHERE id = ?1");
    stmt.bind(1, vault_id);
    if (!stmt.step())
        return std::nullopt;
    return stmt.column_text(0);
}

std::int64_t latest_vault_note_time(connection &db, std::string_view vault_id) {
    auto stmt = db.prepare("SELECT MAX(created_at) FROM vault_notes WHERE vault_id = ?1");
    stmt.bind(1, vault_id);
    // MAX over no rows still yields one row, holding NULL, so an empty vault gives 0. Deleted
    // notes count.
    return stmt.step() && !stmt.column_is_null(0) ? stmt.column_int64(0) : 0;
}

void insert_vault_note(connection &db, const vault_note &note) {
    db.prepare("INSERT INTO vault_notes (id, vault_id, body, created_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, note.id)
        .bind(2, note.vault_id)
        .bind(3, note.body)
        .bind(4, note.created_at)
        .run();
}

void delete_vault_note(connection &db, std::string_view id) {
    db.prepare("UPDATE vault_notes SET deleted = 1, body = '' WHERE id = ?1").bind(1, id).run();
}

} // namespace zev::server::store
