/*
 * Keeps two separate sets of pins: a user's own, identified by user, entity type and entity id,
 * and a conversation's pinned messages, identified by context and message id. Inserts in both
 * tables skip a row that conflicts with a stored one, so the earlier pin and its time survive.
 * Message pins carry a copy of the preview and author data, so listing them reads no message
 * table.
 */
#include "store/pins.h"

namespace zev::server::store {
namespace {

// Expects the seven columns in the order that pinned_messages and find_pinned_message select them;
// a change to one SELECT has to be made in the other and here.
pinned_message_row read_pinned_message(const statement &stmt) {
    pinned_message_row row;
    row.message_id = stmt.column_text(0);
    row.pinned_by = stmt.column_text(1);
    row.pinned_at = stmt.column_int64(2);
    // An unknown creation time stays an empty optional instead of becoming 0.
    if (!stmt.column_is_null(3))
        row.created_at = stmt.column_int64(3);
    row.body_preview = stmt.column_text(4);
    row.author_username = stmt.column_optional_text(5);
    row.from_id = stmt.column_text(6);
    return row;
}

} // namespace

std::vector<pin_row> pins_of(connection &db, std::string_view user_id) {
    // Type and id break ties, so pins made in the same millisecond keep a stable order between
    // calls.
    auto stmt = db.prepare("SELECT entity_type, entity_id, pinned_at FROM pins WHERE user_id = ?1 "
                           "ORDER BY pinned_at, entity_type, entity_id");
    stmt.bind(1, user_id);
    std::vector<pin_row> out;
    while (stmt.step())
        out.push_back(pin_row{stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2)});
    return out;
}

pin_row pin_entity(connection &db, std::string_view user_id, std::string_view entity_type, std::string_view entity_id,
                   std::int64_t now_ms) {
    db.prepare("INSERT OR IGNORE INTO pins (user_id, entity_type, entity_id, pinned_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, user_id)
        .bind(2, entity_type)
        .bind(3, entity_id)
        .bind(4, now_ms)
        .run();
    // Reads the row back because the insert may have been ignored. If the entity was pinned at
    // 1000 and is pinned again at 2000, the returned pinned_at is 1000, not now_ms.
    auto stmt = db.prepare("SELECT entity_type, entity_id, pinned_at FROM pins "
                           "WHERE user_id = ?1 AND entity_type = ?2 AND entity_id = ?3");
    stmt.bind(1, user_id).bind(2, entity_type).bind(3, entity_id);
    stmt.step();
    return pin_row{stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2)};
}

// Removing a pin that does not exist changes nothing and is not reported.
void unpin_entity(connection &db, std::string_view user_id, std::string_view entity_type, std::string_view entity_id) {
    db.prepare("DELETE FROM pins WHERE user_id = ?1 AND entity_type = ?2 AND entity_id = ?3")
        .bind(1, user_id)
        .bind(2, entity_type)
        .bind(3, entity_id)
        .run();
}

std::vector<pinned_message_row> pinned_messages(connection &db, std::string_view context_id) {
    auto stmt = db.prepare("SELECT message_id, pinned_by, pinned_at, created_at, body_preview, author_username, from_id "
                           "FROM pinned_messages WHERE context_id = ?1 ORDER BY pinned_at, message_id");
    stmt.bind(1, context_id);
    std::vector<pinned_message_row> out;
    while (stmt.step())
        out.push_back(read_pinned_message(stmt));
    return out;
}

std::int64_t count_pinned_messages(connection &db, std::string_view context_id) {
    auto stmt = db.prepare("SELECT COUNT(*) FROM pinned_messages WHERE context_id = ?1");
    stmt.bind(1, context_id);
    // COUNT(*) yields exactly one row even when nothing matches, so the step result needs no check
    // and an empty context gives 0.
    stmt.step();
    return stmt.column_int64(0);
}

std::optional<pinned_message_row> find_pinned_message(connection &db, std::string_view context_id,
                                                      std::string_view message_id) {
    auto stmt = db.prepare("SELECT message_id, pinned_by, pinned_at, created_at, body_preview, author_username, from_id "
                           "FROM pinned_messages WHERE context_id = ?1 AND message_id = ?2");
    stmt.bind(1, context_id).bind(2, message_id);
    if (!stmt.step())
        return std::nullopt;
    return read_pinned_message(stmt);
}

// The caller is not told whether the row was new or ignored; find_pinned_message beforehand, or
// count_pinned_messages before and after, can show it.
void insert_pinned_message(connection &db, std::string_view context_id, const std::optional<std::string> &topic_id,
                           const pinned_message_row &pin) {
    auto stmt = db.prepare("INSERT OR IGNORE INTO pinned_messages (context_id, message_id, topic_id, pinned_by, "
                           "pinned_at, created_at, body_preview, author_username, from_id) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    stmt.bind(1, context_id)
        .bind(2, pin.message_id)
        .bind(3, topic_id)
        .bind(4, pin.pinned_by)
        .bind(5, pin.pinned_at)
        .bind(7, pin.body_preview)
        .bind(8, pin.author_username)
        .bind(9, pin.from_id);
    // Parameter 6 is left out of the chain above and bound here, as a number or as NULL.
    // Parameters are addressed by index, so the binding order does not matter as long as it comes
    // before run.
    if (pin.created_at)
        stmt.bind(6, *pin.created_at);
    else
        stmt.bind_null(6);
    stmt.run();
}

// Both keys are needed: the same message id under another context keeps its pin.
void delete_pinned_message(connection &db, std::string_view context_id, std::string_view message_id) {
    db.prepare("DELETE FROM pinned_messages WHERE context_id = ?1 AND message_id = ?2")
        .bind(1, context_id)
        .bind(2, message_id)
        .run();
}

} // namespace zev::server::store
