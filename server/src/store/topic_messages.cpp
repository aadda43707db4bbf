/*
 * Reads and writes topic messages, their reactions and the counters that follow from them, one SQL
 * statement at a time. Message lookups select the same ten columns, which one reader turns into a
 * struct by position. Sending takes two calls, the insert and then the note that updates the
 * topic's last-message fields and the readers' counts; an edit or deletion is likewise followed by
 * the note for changed messages. No transaction is opened here, so the caller's write must span
 * the calls that belong together.
 */
#include "store/topic_messages.h"

#include <algorithm>

namespace zev::server::store {

// A macro, so each query stays one literal.
#define ZEV_TOPIC_MESSAGE_COLUMNS                                                                  \
    "SELECT id, workspace_id, topic_id, author_id, client_id, body, reply_to, created_at, edited, " \
    "deleted FROM topic_messages "

// Columns are read by position, so the order here and in the column list must change together. The
// statement must already stand on a row.
topic_message read_topic_message(const statement &stmt) {
    topic_message m;
    m.id = stmt.column_text(0);
    m.workspace_id = stmt.column_text(1);
    m.topic_id = stmt.column_text(2);
    m.author_id = stmt.column_text(3);
    m.client_id = stmt.column_text(4);
    m.body = stmt.column_text(5);
    m.reply_to = stmt.column_optional_text(6);
    m.created_at = stmt.column_int64(7);
    m.edited = stmt.column_int64(8) != 0;
    m.deleted = stmt.column_int64(9) != 0;
    return m;
}

// An id from another topic gives nullopt, just like an unknown one. Deleted messages are still
// found, with `deleted` set and the tombstone as body.
std::optional<topic_message> find_topic_message(connection &db, std::string_view topic_id, std::string_view id) {
    auto stmt = db.prepare(ZEV_TOPIC_MESSAGE_COLUMNS "WHERE id = ?1 AND topic_id = ?2");
    stmt.bind(1, id).bind(2, topic_id);
    if (!stmt.step())
        return std::nullopt;
    return read_topic_message(stmt);
}

// The topic is not part of the match, so a caller that expects a certain topic has to compare
// `topic_id` itself.
std::optional<topic_message> find_sent_topic_message(connection &db, std::string_view author_id,
                                                     std::string_view client_id) {
    auto stmt = db.prepare(ZEV_TOPIC_MESSAGE_COLUMNS "WHERE author_id = ?1 AND client_id = ?2");
    stmt.bind(1, author_id).bind(2, client_id);
    if (!stmt.step())
        return std::nullopt;
    return read_topic_message(stmt);
}

std::vector<topic_message> topic_history(connection &db, std::string_view topic_id, int limit,
                                         const std::optional<history_cursor> &cursor) {
    auto page = newest_first_page(db, ZEV_TOPIC_MESSAGE_COLUMNS "WHERE topic_id = ?1", topic_id, limit,
                                  cursor, read_topic_message);
    // The page arrives newest first so that the limit keeps the latest messages: of 1 to 5 with
    // limit 3 it holds 5, 4, 3, and callers get 3, 4, 5.
    std::reverse(page.begin(), page.end());
    return page;
}

// The result follows the order of `ids` but skips those not found in the topic, so it can be
// shorter and must not be matched to `ids` by index.
std::vector<topic_message> topic_messages_by_ids(connection &db, std::string_view topic_id,
                                                 const std::vector<std::string> &ids) {
    std::vector<topic_message> out;
    for (const auto &id : ids) {
        if (auto found = find_topic_message(db, topic_id, id))
            out.push_back(std::move(*found));
    }
    return out;
}

std::int64_t latest_topic_message_time(connection &db, std::string_view topic_id) {
    auto stmt = db.prepare("SELECT MAX(created_at) FROM topic_messages WHERE topic_id = ?1");
    stmt.bind(1, topic_id);
    // MAX without GROUP BY gives one row even for an empty topic, with NULL in it, so the null
    // check is what yields 0.
    return stmt.step() && !stmt.column_is_null(0) ? stmt.column_int64(0) : 0;
}

std::map<std::string, std::vector<reaction_summary>>
reactions_of(connection &db, const std::vector<std::string> &message_ids, std::string_view viewer_id) {
    // Messages without reactions get no entry, so look ids up with find. The ids should be
    // distinct, since each pass appends to the entry.
    std::map<std::string, std::vector<reaction_summary>> out;
    for (const auto &id : message_ids) {
        // The comparison is 1 on the viewer's own row and 0 elsewhere, so MAX tells whether they
        // reacted: users a, b, c with one emoji, seen by b, give count 3 and own true.
        auto stmt = db.prepare("SELECT emoji, COUNT(*), MAX(user_id = ?2) FROM topic_message_reactions "
                               "WHERE message_id = ?1 GROUP BY emoji ORDER BY emoji");
        stmt.bind(1, id).bind(2, viewer_id);
        while (stmt.step())
            out[id].push_back({stmt.column_text(0), stmt.column_int64(1), stmt.column_int64(2) != 0});
    }
    return out;
}

void insert_topic_message(connection &db, const topic_message &m) {
    db.prepare("INSERT INTO topic_messages (id, workspace_id, topic_id, author_id, client_id, body, reply_to, "
               "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, m.id)
        .bind(2, m.workspace_id)
        .bind(3, m.topic_id)
        .bind(4, m.author_id)
        .bind(5, m.client_id)
        .bind(6, m.body)
        .bind(7, m.reply_to)
        .bind(8, m.created_at)
        .run();
}

// Marks the message edited even when the text is the same. The topic's preview is left to
// note_changed_topic_message.
void set_topic_message_body(connection &db, std::string_view id, std::string_view body) {
    db.prepare("UPDATE topic_messages SET body = ?2, edited = 1 WHERE id = ?1").bind(1, id).bind(2, body).run();
}

// The row itself stays, so history still shows the message in its place and it still counts as the
// topic's newest.
void delete_topic_message(connection &db, const topic_message &message, std::string_view tombstone) {
    db.prepare("UPDATE topic_messages SET body = ?2, reply_to = NULL, deleted = 1 WHERE id = ?1")
        .bind(1, message.id)
        .bind(2, tombstone)
        .run();
    // The message is updated rather than removed, so no delete cascade could clear its reactions
    // and pins; they are deleted explicitly.
    db.prepare("DELETE FROM topic_message_reactions WHERE message_id = ?1").bind(1, message.id).run();
    db.prepare("DELETE FROM pinned_messages WHERE topic_id = ?1 AND message_id = ?2")
        .bind(1, message.topic_id)
        .bind(2, message.id)
        .run();
}

bool set_reaction(connection &db, std::string_view message_id, std::string_view user_id, std::string_view emoji,
                  bool add, std::int64_t now_ms) {
    if (add) {
        db.prepare("INSERT OR IGNORE INTO topic_message_reactions (message_id, user_id, emoji, created_at) "
                   "VALUES (?1, ?2, ?3, ?4)")
            .bind(1, message_id)
            .bind(2, user_id)
            .bind(3, emoji)
            .bind(4, now_ms)
            .run();
    } else {
        db.prepare("DELETE FROM topic_message_reactions WHERE message_id = ?1 AND user_id = ?2 AND emoji = ?3")
            .bind(1, message_id)
            .bind(2, user_id)
            .bind(3, emoji)
            .run();
    }
    // The count is that of the statement just run, so no other write may come between. An ignored
    // insert or a delete without a match counts 0.
    return db.changes() > 0;
}

// Overwrites the last-message fields without comparing times, so call it for the newest message.
// `readers` is taken as given: an author on that list gets an unread message too.
void note_new_topic_message(connection &db, const topic_message &message, std::string_view preview,
                            const std::vector<std::string> &readers, const std::vector<std::string> &mentioned) {
    db.prepare("UPDATE topics SET last_message_at = ?2, last_message_preview = ?3, last_message_author_id = ?4 "
               "WHERE id = ?1")
        .bind(1, message.topic_id)
        .bind(2, message.created_at)
        .bind(3, preview)
        .bind(4, message.author_id)
        .run();
    for (const auto &reader : readers) {
        const bool mentions = std::find(mentioned.begin(), mentioned.end(), reader) != mentioned.end();
        // The first message creates the reader's row with 1 unread; later ones add to it. A row at
        // 4 unread and 1 mention becomes 5 and 2 when the reader is mentioned, 5 and 1 otherwise.
        db.prepare("INSERT INTO topic_user_state (topic_id, user_id, unread_count, mention_count) "
                   "VALUES (?1, ?2, 1, ?3) ON CONFLICT (topic_id, user_id) DO UPDATE SET "
                   "unread_count = unread_count + 1, mention_count = mention_count + excluded.mention_count")
            .bind(1, message.topic_id)
            .bind(2, reader)
            .bind(3, mentions ? 1 : 0)
            .run();
    }
}

// Equal times are decided by id: with a and b both at 100, a change to a leaves the preview alone
// and a change to b replaces it. Time and author need no update, as the newest message stays the
// same.
void note_changed_topic_message(connection &db, const topic_message &message, std::string_view preview) {
    db.prepare("UPDATE topics SET last_message_preview = ?2 WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM topic_messages "
               "WHERE topic_id = ?1 AND (created_at > ?3 OR (created_at = ?3 AND id > ?4)))")
        .bind(1, message.topic_id)
        .bind(2, preview)
        .bind(3, message.created_at)
        .bind(4, message.id)
        .run();
}

} // namespace zev::server::store
