/*
 * Keeps one counter row per user in a single upsert: the first call inserts 1, later ones add 1,
 * and RETURNING yields the stored number.
 */
#include "store/event_seq.h"

namespace zev::server::store {

std::int64_t next_event_seq(connection &db, std::string_view user_id) {
    auto stmt = db.prepare("INSERT INTO realtime_user_seq (user_id, last_seq) VALUES (?1, 1) "
                           "ON CONFLICT(user_id) DO UPDATE SET last_seq = last_seq + 1 RETURNING last_seq");
    stmt.bind(1, user_id);
    stmt.step();
    return stmt.column_int64(0);
}

} // namespace zev::server::store
