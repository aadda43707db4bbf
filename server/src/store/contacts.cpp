#include "store/contacts.h"

#include <utility>

namespace zev::server::store {

bool are_contacts(connection &db, std::string_view user_id, std::string_view other_id) {
    auto stmt = db.prepare("SELECT 1 FROM contacts WHERE user_id = ?1 AND contact_id = ?2");
    stmt.bind(1, user_id).bind(2, other_id);
    return stmt.step();
}

std::vector<contact_row> list_contacts(connection &db, std::string_view user_id) {
    auto stmt = db.prepare("SELECT c.contact_id, u.username, c.created_at FROM contacts c "
                           "JOIN users u ON u.id = c.contact_id WHERE c.user_id = ?1 AND u.deleted = 0 "
                           "ORDER BY c.created_at, c.contact_id");
    stmt.bind(1, user_id);
    std::vector<contact_row> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2)});
    return out;
}

void add_contact_pair(connection &db, std::string_view a, std::string_view b, std::int64_t now_ms) {
    for (const auto &[from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        db.prepare("INSERT INTO contacts (user_id, contact_id, created_at) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT DO NOTHING")
            .bind(1, from)
            .bind(2, to)
            .bind(3, now_ms)
            .run();
    }
}

} // namespace zev::server::store
