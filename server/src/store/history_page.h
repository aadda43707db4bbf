#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// Where a page of history starts: strictly older than (created_at, id).
struct history_cursor {
    std::int64_t before = 0;
    std::string before_id;
};

// One page of a conversation's history, newest first: the newest `limit` rows, or with a cursor
// the newest rows strictly older than it. `select_where` selects the rows of one conversation and
// ends in the condition that names it as ?1; its table must have `created_at` and `id`, the
// order every history page and cursor of the service uses.
template <typename Row>
std::vector<Row> newest_first_page(connection &db, std::string_view select_where,
                                   std::string_view conversation, int limit,
                                   const std::optional<history_cursor> &cursor,
                                   Row (*read_row)(const statement &)) {
    std::string sql(select_where);
    if (cursor)
        sql += " AND (created_at, id) < (?3, ?4)";
    sql += " ORDER BY created_at DESC, id DESC LIMIT ?2";
    auto stmt = db.prepare(sql);
    stmt.bind(1, conversation).bind(2, limit);
    if (cursor)
        stmt.bind(3, cursor->before).bind(4, cursor->before_id);
    std::vector<Row> rows;
    while (stmt.step())
        rows.push_back(read_row(stmt));
    return rows;
}

} // namespace zev::server::store
