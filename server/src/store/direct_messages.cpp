/*
 * Stores direct messages, and per user a numbered list of events about them. Both participants
 * share one message row, found through a pair key that is the same from either side, while events
 * are kept separately for each user. Message changes do not record events by themselves: the
 * caller pairs each change with add_dm_event in the same write. A reader follows the feed with
 * dm_events_after and loads the messages it names with dm_messages_by_ids.
 */
#include "store/direct_messages.h"

#include "store/event_seq.h"

namespace zev::server::store {
namespace {

// A macro, so each query is one literal: GCC 12 reports a false out-of-bounds copy when the
// column list is joined to the query at run time.
#define ZEV_DM_COLUMNS                                                                             \
    "id, from_id, to_id, body, reply_to, nonce, ciphertext, sender_nonce, sender_ciphertext, "     \
    "attachment_blob_ids, created_at, created_seq, edited, deleted, delivered, read"

// Puts the smaller id first, so both sides get one key: ("u2", "u1") and ("u1", "u2") both give
// "u1:u2". The key is stored with each message, so a change of its form would hide the
// conversations already saved.
std::string pair_key(std::string_view a, std::string_view b) {
    return a < b ? std::string(a) + ":" + std::string(b) : std::string(b) + ":" + std::string(a);
}

// The numbers are positions in ZEV_DM_COLUMNS, so a column added or moved there has to be followed
// here.
dm_message read_message(const statement &stmt) {
    dm_message m;
    m.id = stmt.column_text(0);
    m.from_id = stmt.column_text(1);
    m.to_id = stmt.column_text(2);
    m.body = stmt.column_text(3);
    m.reply_to = stmt.column_optional_text(4);
    // The nonce alone decides whether there is an old-form box: the five columns are written
    // together by bind_legacy and cleared together by mark_dm_deleted.
    if (!stmt.column_is_null(5)) {
        m.legacy = legacy_box{stmt.column_text(5), stmt.column_text(6), stmt.column_text(7),
                              stmt.column_text(8), stmt.column_optional_text(9)};
    }
    m.created_at = stmt.column_int64(10);
    m.created_seq = stmt.column_int64(11);
    m.edited = stmt.column_int64(12) != 0;
    m.deleted = stmt.column_int64(13) != 0;
    m.delivered = stmt.column_int64(14) != 0;
    m.read = stmt.column_int64(15) != 0;
    return m;
}

// Fills five placeholders in a row starting at first: 7 to 11 in insert_dm_message, 3 to 7 in
// set_dm_body. Both statements must keep these columns adjacent and in this order.
void bind_legacy(statement &stmt, int first, const std::optional<legacy_box> &legacy) {
    if (!legacy) {
        for (int i = 0; i < 5; ++i)
            stmt.bind_null(first + i);
        return;
    }
    stmt.bind(first, legacy->nonce)
        .bind(first + 1, legacy->ciphertext)
        .bind(first + 2, legacy->sender_nonce)
        .bind(first + 3, legacy->sender_ciphertext)
        .bind(first + 4, legacy->attachment_blob_ids);
}

} // namespace

std::optional<dm_message> find_dm_message(connection &db, std::string_view id) {
    auto stmt = db.prepare("SELECT " ZEV_DM_COLUMNS
                           " FROM dm_messages WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return read_message(stmt);
}

// The query stops after its WHERE condition because newest_first_page handles the limit and the
// cursor. Either user may be named first, as pair_key sorts them.
std::vector<dm_message> dm_history(connection &db, std::string_view user_id, std::string_view peer_id,
                                   int limit, const std::optional<history_cursor> &cursor) {
    return newest_first_page(db, "SELECT " ZEV_DM_COLUMNS " FROM dm_messages WHERE pair_key = ?1",
                             pair_key(user_id, peer_id), limit, cursor, read_message);
}

// The result follows the order of ids. Ids that are unknown or belong to another conversation are
// skipped, so it can be shorter than the request and must not be matched up by index.
std::vector<dm_message> dm_messages_by_ids(connection &db, std::string_view user_id, std::string_view peer_id,
                                           const std::vector<std::string> &ids) {
    const auto key = pair_key(user_id, peer_id);
    std::vector<dm_message> out;
    for (const auto &id : ids) {
        auto stmt = db.prepare("SELECT " ZEV_DM_COLUMNS
                           " FROM dm_messages WHERE id = ?1 AND pair_key = ?2");
        stmt.bind(1, id).bind(2, key);
        if (stmt.step())
            out.push_back(read_message(stmt));
    }
    return out;
}

std::int64_t latest_dm_time(connection &db, std::string_view a, std::string_view b) {
    auto stmt = db.prepare("SELECT MAX(created_at) FROM dm_messages WHERE pair_key = ?1");
    stmt.bind(1, pair_key(a, b));
    // MAX without GROUP BY yields one row even when no message matches, and its value is then
    // NULL, so a successful step alone does not mean there is a time.
    return stmt.step() && !stmt.column_is_null(0) ? stmt.column_int64(0) : 0;
}

// The bound is exclusive, so the last seq received is passed back to go on. With events 8, 9 and
// 12, after = 7 and limit = 2 give 8 and 9, and after = 9 then gives 12.
std::vector<dm_event> dm_events_after(connection &db, std::string_view user_id, std::int64_t after, int limit) {
    auto stmt = db.prepare("SELECT seq, message_id, event FROM dm_events WHERE user_id = ?1 AND seq > ?2 "
                           "ORDER BY seq LIMIT ?3");
    stmt.bind(1, user_id).bind(2, after).bind(3, limit);
    std::vector<dm_event> out;
    while (stmt.step())
        out.push_back({stmt.column_int64(0), stmt.column_text(1), stmt.column_text(2)});
    return out;
}

// Taking the number and inserting the row belong in one write transaction, so that a failed write
// leaves neither behind.
std::int64_t add_dm_event(connection &db, std::string_view user_id, std::string_view message_id,
                          std::string_view event) {
    const auto seq = next_event_seq(db, user_id);
    db.prepare("INSERT INTO dm_events (user_id, seq, message_id, event) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, user_id)
        .bind(2, seq)
        .bind(3, message_id)
        .bind(4, event)
        .run();
    return seq;
}

// created_seq is stored with the row and no function here sets it later, so the sender's event
// must be numbered first. The edited, deleted, delivered and read flags of m are not written: a
// new row starts with the table's defaults.
void insert_dm_message(connection &db, const dm_message &m) {
    auto stmt = db.prepare("INSERT INTO dm_messages (id, from_id, to_id, pair_key, body, reply_to, nonce, "
                           "ciphertext, sender_nonce, sender_ciphertext, attachment_blob_ids, created_at, "
                           "created_seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    stmt.bind(1, m.id).bind(2, m.from_id).bind(3, m.to_id).bind(4, pair_key(m.from_id, m.to_id));
    stmt.bind(5, m.body).bind(6, m.reply_to);
    bind_legacy(stmt, 7, m.legacy);
    stmt.bind(12, m.created_at).bind(13, m.created_seq);
    stmt.run();
}

// Replaces the whole content: without a legacy box the five old columns become NULL, so an edited
// message cannot keep a ciphertext of its former text.
void set_dm_body(connection &db, std::string_view id, std::string_view body,
                 const std::optional<legacy_box> &legacy) {
    auto stmt = db.prepare("UPDATE dm_messages SET body = ?2, nonce = ?3, ciphertext = ?4, sender_nonce = ?5, "
                           "sender_ciphertext = ?6, attachment_blob_ids = ?7, edited = 1 WHERE id = ?1");
    stmt.bind(1, id).bind(2, body);
    bind_legacy(stmt, 3, legacy);
    stmt.run();
}

// Empties the content but keeps the row, so events and history pages that name the message still
// find it, with its participants and times. The body becomes an empty string, not NULL, as
// read_message reads it as plain text.
void mark_dm_deleted(connection &db, std::string_view id) {
    db.prepare("UPDATE dm_messages SET deleted = 1, body = '', reply_to = NULL, nonce = NULL, ciphertext = NULL, "
               "sender_nonce = NULL, sender_ciphertext = NULL, attachment_blob_ids = NULL WHERE id = ?1")
        .bind(1, id)
        .run();
}

void mark_dm_delivered(connection &db, std::string_view id) {
    db.prepare("UPDATE dm_messages SET delivered = 1 WHERE id = ?1").bind(1, id).run();
}

// Sets delivered too, so a message marked read here never shows as undelivered, even if
// mark_dm_delivered was not called.
void mark_dm_read(connection &db, std::string_view id) {
    db.prepare("UPDATE dm_messages SET read = 1, delivered = 1 WHERE id = ?1").bind(1, id).run();
}

} // namespace zev::server::store
