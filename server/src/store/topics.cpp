/*
 * Stores topics and answers what a given viewer may see of them, with the access rule written into
 * the SQL, so hidden topics are never fetched and filtered afterwards. Viewer queries share one
 * visibility condition, which fixes ?2 and ?3 for the viewer, and lookups share one column list
 * read by position. A user's notify mode and counts live in a separate state row that may not
 * exist yet, so reads fill in defaults and set_notify_mode inserts or updates. Multi-step writes
 * rely on the caller's transaction.
 */
#include "store/topics.h"

namespace zev::server::store {
namespace {

// Every topic lookup selects these columns first, in this order.
#define ZEV_TOPIC_COLUMNS                                                                                    \
    "t.id, t.workspace_id, t.name, t.topic_type, t.visibility, t.creator_id, t.icon_key, t.color_variant, "  \
    "t.ai_allowed, t.board_id, t.last_message_at, t.last_message_preview, t.last_message_author_id, "       \
    "t.created_at"

// Who may see a topic: everybody when it is public, else those it lists, and the viewer who sees
// every topic. ?2 is the viewer's id, ?3 whether they see every topic.
#define ZEV_TOPIC_VISIBLE                                                                                    \
    "(t.visibility = 'public' OR ?3 = 1 OR EXISTS (SELECT 1 FROM topic_allowed_users a "                    \
    "WHERE a.topic_id = t.id AND a.user_id = ?2))"

// Keeps NULL apart from a stored 0, so a topic without messages has no last-message time instead
// of time zero.
std::optional<std::int64_t> optional_int(const statement &stmt, int index) {
    if (stmt.column_is_null(index))
        return std::nullopt;
    return stmt.column_int64(index);
}

// Indexes 0 to 13 follow the shared column list. Adding a column there moves the ones that
// read_user_topic takes after it, so both readers must change too.
topic_row read_topic(const statement &stmt) {
    topic_row row;
    row.id = stmt.column_text(0);
    row.workspace_id = stmt.column_text(1);
    row.name = stmt.column_text(2);
    row.topic_type = stmt.column_text(3);
    row.visibility = stmt.column_text(4);
    row.creator_id = stmt.column_optional_text(5);
    row.icon_key = stmt.column_optional_text(6);
    row.color_variant = stmt.column_optional_text(7);
    row.ai_allowed = stmt.column_int64(8) != 0;
    row.board_id = stmt.column_optional_text(9);
    row.last_message_at = optional_int(stmt, 10);
    row.last_message_preview = stmt.column_optional_text(11);
    row.last_message_author_id = stmt.column_optional_text(12);
    row.created_at = stmt.column_int64(13);
    return row;
}

// Expects the query to append notify mode, unread count and mention count, in that order, right
// after the shared topic columns.
user_topic read_user_topic(const statement &stmt) {
    return user_topic{read_topic(stmt), stmt.column_text(14), stmt.column_int64(15), stmt.column_int64(16)};
}

} // namespace

// Applies no visibility rule: a private topic is returned whoever is asking. Use
// find_visible_topic when the answer depends on the viewer.
std::optional<topic_row> find_topic(connection &db, std::string_view workspace_id, std::string_view topic_id) {
    auto stmt = db.prepare("SELECT " ZEV_TOPIC_COLUMNS " FROM topics t WHERE t.workspace_id = ?1 AND t.id = ?2");
    stmt.bind(1, workspace_id).bind(2, topic_id);
    if (!stmt.step())
        return std::nullopt;
    return read_topic(stmt);
}

// A hidden topic and a missing one both give nullopt, so the caller cannot tell a viewer that a
// private topic exists.
std::optional<user_topic> find_visible_topic(connection &db, std::string_view workspace_id, std::string_view topic_id,
                                             const topic_viewer &viewer) {
    // The user test belongs in the join condition. In WHERE it would drop topics where the viewer
    // has no state row; here they stay and read as 'all', 0 and 0.
    auto stmt = db.prepare("SELECT " ZEV_TOPIC_COLUMNS ", COALESCE(s.notify_mode, 'all'), "
                           "COALESCE(s.unread_count, 0), COALESCE(s.mention_count, 0) FROM topics t "
                           "LEFT JOIN topic_user_state s ON s.topic_id = t.id AND s.user_id = ?2 "
                           "WHERE t.workspace_id = ?1 AND t.id = ?4 AND " ZEV_TOPIC_VISIBLE);
    stmt.bind(1, workspace_id).bind(2, viewer.user_id).bind(3, viewer.sees_private).bind(4, topic_id);
    if (!stmt.step())
        return std::nullopt;
    return read_user_topic(stmt);
}

// Pages by key instead of offset, so topics added or removed between calls do not shift the next
// page. To continue, pass the creation time and id of the last topic received. The limit applies
// after the visibility test, so hidden topics do not shorten a page; in SQLite a negative limit
// means no limit.
std::vector<user_topic> visible_topics(connection &db, std::string_view workspace_id, const topic_viewer &viewer,
                                       const std::optional<topic_position> &after, std::int64_t limit,
                                       std::string_view skip_id) {
    // The id breaks ties in both the cursor test and the order, which must agree or topics would
    // be skipped or repeated. After (100, b), the topic (100, c) comes next and then (120, a),
    // while (100, a) is already past.
    auto stmt = db.prepare("SELECT " ZEV_TOPIC_COLUMNS ", COALESCE(s.notify_mode, 'all'), "
                           "COALESCE(s.unread_count, 0), COALESCE(s.mention_count, 0) FROM topics t "
                           "LEFT JOIN topic_user_state s ON s.topic_id = t.id AND s.user_id = ?2 "
                           "WHERE t.workspace_id = ?1 AND " ZEV_TOPIC_VISIBLE " "
                           "AND (?4 = 0 OR t.created_at > ?5 OR (t.created_at = ?5 AND t.id > ?6)) AND (?7 IS NULL OR t.id <> ?7) "
                           "ORDER BY t.created_at, t.id LIMIT ?8");
    // Without a cursor ?4 is 0, which passes every row, so the values bound to ?5 and ?6 then have
    // no effect.
    stmt.bind(1, workspace_id)
        .bind(2, viewer.user_id)
        .bind(3, viewer.sees_private)
        .bind(4, after.has_value())
        .bind(5, after ? after->created_at : 0)
        .bind(6, after ? std::string_view(after->id) : std::string_view())
        .bind(7, skip_id)
        .bind(8, limit);
    std::vector<user_topic> out;
    while (stmt.step())
        out.push_back(read_user_topic(stmt));
    return out;
}

// Counts private topics as well, whoever asks, so the number can exceed what a viewer sees listed.
std::int64_t count_topics(connection &db, std::string_view workspace_id) {
    auto stmt = db.prepare("SELECT COUNT(*) FROM topics WHERE workspace_id = ?1");
    stmt.bind(1, workspace_id);
    stmt.step();
    return stmt.column_int64(0);
}

unread_totals visible_unread_totals(connection &db, std::string_view workspace_id, const topic_viewer &viewer) {
    // SUM over no rows is NULL, hence the COALESCE. The visibility test matters because a state
    // row can outlast the user's access, and its counts must not show up in the totals.
    auto stmt = db.prepare("SELECT COALESCE(SUM(s.unread_count), 0), COALESCE(SUM(s.mention_count), 0) "
                           "FROM topic_user_state s JOIN topics t ON t.id = s.topic_id "
                           "WHERE t.workspace_id = ?1 AND s.user_id = ?2 AND " ZEV_TOPIC_VISIBLE);
    stmt.bind(1, workspace_id).bind(2, viewer.user_id).bind(3, viewer.sees_private);
    stmt.step();
    return unread_totals{stmt.column_int64(0), stmt.column_int64(1)};
}

// Returns the stored list whatever the visibility, so a public topic can still have entries that
// have no effect at present.
std::vector<std::string> allowed_user_ids(connection &db, std::string_view topic_id) {
    auto stmt = db.prepare("SELECT user_id FROM topic_allowed_users WHERE topic_id = ?1 ORDER BY user_id");
    stmt.bind(1, topic_id);
    std::vector<std::string> out;
    while (stmt.step())
        out.push_back(stmt.column_text(0));
    return out;
}

// The same rule as ZEV_TOPIC_VISIBLE seen from the topic's side, with the owner role in place of
// the flag; change both together. Starting from the members leaves out listed users who are not in
// the workspace. An unknown topic gives an empty list, and the order is unspecified.
std::vector<std::string> topic_viewer_ids(connection &db, std::string_view topic_id) {
    auto stmt = db.prepare("SELECT m.user_id FROM topics t JOIN workspace_members m ON m.workspace_id = t.workspace_id "
                           "WHERE t.id = ?1 AND (t.visibility = 'public' OR m.role = 'owner' OR EXISTS "
                           "(SELECT 1 FROM topic_allowed_users a WHERE a.topic_id = t.id AND a.user_id = m.user_id))");
    stmt.bind(1, topic_id);
    std::vector<std::string> out;
    while (stmt.step())
        out.push_back(stmt.column_text(0));
    return out;
}

std::vector<std::string> visible_pinned_topic_ids(connection &db, std::string_view workspace_id,
                                                  const topic_viewer &viewer) {
    auto stmt = db.prepare("SELECT p.topic_id FROM pinned_topics p JOIN topics t ON t.id = p.topic_id "
                           "WHERE p.workspace_id = ?1 AND " ZEV_TOPIC_VISIBLE " ORDER BY p.pinned_at, p.topic_id");
    stmt.bind(1, workspace_id).bind(2, viewer.user_id).bind(3, viewer.sees_private);
    std::vector<std::string> out;
    while (stmt.step())
        out.push_back(stmt.column_text(0));
    return out;
}

// The last-message fields of `topic` are not written; note_new_topic_message fills them. The
// allowed users of a private topic need their own call to set_allowed_users.
void insert_topic(connection &db, const topic_row &topic) {
    db.prepare("INSERT INTO topics (id, workspace_id, name, topic_type, visibility, creator_id, icon_key, color_variant, "
               "ai_allowed, board_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
        .bind(1, topic.id)
        .bind(2, topic.workspace_id)
        .bind(3, topic.name)
        .bind(4, topic.topic_type)
        .bind(5, topic.visibility)
        .bind(6, topic.creator_id)
        .bind(7, topic.icon_key)
        .bind(8, topic.color_variant)
        .bind(9, topic.ai_allowed)
        .bind(10, topic.board_id)
        .bind(11, topic.created_at)
        .run();
}

void set_topic_name(connection &db, std::string_view topic_id, std::string_view name) {
    db.prepare("UPDATE topics SET name = ?2 WHERE id = ?1").bind(1, topic_id).bind(2, name).run();
}

// An empty optional clears the stored key.
void set_topic_icon_key(connection &db, std::string_view topic_id, const std::optional<std::string> &icon_key) {
    db.prepare("UPDATE topics SET icon_key = ?2 WHERE id = ?1").bind(1, topic_id).bind(2, icon_key).run();
}

void set_topic_color_variant(connection &db, std::string_view topic_id,
                             const std::optional<std::string> &color_variant) {
    db.prepare("UPDATE topics SET color_variant = ?2 WHERE id = ?1").bind(1, topic_id).bind(2, color_variant).run();
}

void set_topic_ai_allowed(connection &db, std::string_view topic_id, bool allowed) {
    db.prepare("UPDATE topics SET ai_allowed = ?2 WHERE id = ?1").bind(1, topic_id).bind(2, allowed).run();
}

// Leaves the allowed users alone, so a list kept while the topic is public applies again once it
// turns private.
void set_topic_visibility(connection &db, std::string_view topic_id, std::string_view visibility) {
    db.prepare("UPDATE topics SET visibility = ?2 WHERE id = ?1").bind(1, topic_id).bind(2, visibility).run();
}

// Clears first, then inserts, so users missing from the new list lose access: a, b replaced by b,
// c, c leaves b and c. An empty list removes everyone. Both steps must share one transaction, or a
// reader could find the list empty in between.
void set_allowed_users(connection &db, std::string_view topic_id, const std::vector<std::string> &user_ids) {
    db.prepare("DELETE FROM topic_allowed_users WHERE topic_id = ?1").bind(1, topic_id).run();
    for (const auto &user_id : user_ids)
        db.prepare("INSERT OR IGNORE INTO topic_allowed_users (topic_id, user_id) VALUES (?1, ?2)")
            .bind(1, topic_id)
            .bind(2, user_id)
            .run();
}

// Only the mode changes on an existing row, so unread counts survive. The row may equally have
// been created by an earlier message.
void set_notify_mode(connection &db, std::string_view topic_id, std::string_view user_id, std::string_view mode) {
    db.prepare("INSERT INTO topic_user_state (topic_id, user_id, notify_mode) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (topic_id, user_id) DO UPDATE SET notify_mode = excluded.notify_mode")
        .bind(1, topic_id)
        .bind(2, user_id)
        .bind(3, mode)
        .run();
}

// Without a state row nothing is written, and none is needed, since a missing row already reads as
// zero. The notify mode is kept.
void clear_unread(connection &db, std::string_view topic_id, std::string_view user_id) {
    db.prepare("UPDATE topic_user_state SET unread_count = 0, mention_count = 0 WHERE topic_id = ?1 AND user_id = ?2")
        .bind(1, topic_id)
        .bind(2, user_id)
        .run();
}

// The statement names only the topic, so the removal of dependent rows rests on the table
// definitions.
void delete_topic(connection &db, std::string_view topic_id) {
    db.prepare("DELETE FROM topics WHERE id = ?1").bind(1, topic_id).run();
}

topic_pin pin_topic(connection &db, std::string_view workspace_id, std::string_view topic_id,
                    std::string_view pinned_by, std::int64_t now_ms) {
    db.prepare("INSERT OR IGNORE INTO pinned_topics (topic_id, workspace_id, pinned_by, pinned_at) "
               "VALUES (?1, ?2, ?3, ?4)")
        .bind(1, topic_id)
        .bind(2, workspace_id)
        .bind(3, pinned_by)
        .bind(4, now_ms)
        .run();
    // Reads the pin back because the insert may have been ignored: if a pinned the topic at 100
    // and b repeats it at 200, the result is a and 100, not the arguments.
    auto stmt = db.prepare("SELECT topic_id, pinned_by, pinned_at FROM pinned_topics WHERE topic_id = ?1");
    stmt.bind(1, topic_id);
    stmt.step();
    return topic_pin{stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2)};
}

// Removes the pin for the whole workspace, whoever set it; a topic that is not pinned is left as
// it is.
void unpin_topic(connection &db, std::string_view topic_id) {
    db.prepare("DELETE FROM pinned_topics WHERE topic_id = ?1").bind(1, topic_id).run();
}

} // namespace zev::server::store
