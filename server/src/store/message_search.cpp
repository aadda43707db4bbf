#include "store/message_search.h"

namespace zev::server::store {

void walk_searchable_messages(connection &db, const search_walk &walk,
                              const std::function<bool(search_candidate &&)> &take) {
    // One statement for every shape of the walk: an absent topic or cursor is bound as NULL and
    // its condition then holds. Who may see a private topic is decided here, in the query, as
    // the topic list decides it (store/topics.cpp).
    auto stmt = db.prepare(
        "SELECT m.id, m.workspace_id, m.topic_id, m.author_id, m.client_id, m.body, m.reply_to, m.created_at, "
        "m.edited, m.deleted, t.name, t.topic_type, t.board_id "
        "FROM topic_messages m JOIN topics t ON t.id = m.topic_id "
        "WHERE m.workspace_id = ?1 AND t.workspace_id = ?1 AND m.deleted = 0 "
        "AND (t.visibility = 'public' OR ?3 = 1 OR EXISTS (SELECT 1 FROM topic_allowed_users a "
        "WHERE a.topic_id = t.id AND a.user_id = ?2)) "
        "AND (?4 IS NULL OR m.topic_id = ?4) "
        "AND (?5 IS NULL OR (m.created_at, m.id) < (?5, ?6)) "
        "ORDER BY m.created_at DESC, m.id DESC");
    stmt.bind(1, walk.workspace_id).bind(2, walk.viewer.user_id).bind(3, walk.viewer.sees_private);
    if (walk.topic_id)
        stmt.bind(4, *walk.topic_id);
    else
        stmt.bind_null(4);
    if (walk.before)
        stmt.bind(5, walk.before->before).bind(6, walk.before->before_id);
    else
        stmt.bind_null(5).bind_null(6);
    while (stmt.step()) {
        search_candidate candidate;
        candidate.message = read_topic_message(stmt);
        candidate.topic_name = stmt.column_text(10);
        candidate.topic_type = stmt.column_text(11);
        candidate.board_id = stmt.column_optional_text(12);
        if (!take(std::move(candidate)))
            return;
    }
}

} // namespace zev::server::store
