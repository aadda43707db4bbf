/*
 * Keeps contacts and pending contact requests in SQLite, each call preparing its own statement on
 * the connection it is given. A contact is two rows, one per direction, so the pair functions
 * write or delete both, while lookups read the single row that starts from the asking user. A
 * request is one directed row from the asker to the asked. Nothing here turns a request into a
 * contact: a caller combines add_contact_pair and delete_requests_between, in one transaction if
 * both must hold together.
 */
#include "store/contacts.h"

#include <utility>

namespace zev::server::store {

// Looks at one direction only, which is enough as long as rows are added and removed in pairs.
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

// Has no filter on u.deleted, unlike list_contacts, so a contact whose account is marked deleted
// is still found here although the list leaves it out.
std::optional<contact_row> find_contact(connection &db, std::string_view user_id, std::string_view contact_id) {
    auto stmt = db.prepare("SELECT c.contact_id, u.username, c.created_at FROM contacts c "
                           "JOIN users u ON u.id = c.contact_id WHERE c.user_id = ?1 AND c.contact_id = ?2");
    stmt.bind(1, user_id).bind(2, contact_id);
    if (!stmt.step())
        return std::nullopt;
    return contact_row{stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2)};
}

std::vector<contact_request_row> incoming_requests(connection &db, std::string_view to_id) {
    auto stmt = db.prepare("SELECT r.from_id, u.username FROM contact_requests r "
                           "JOIN users u ON u.id = r.from_id WHERE r.to_id = ?1 AND u.deleted = 0 "
                           "ORDER BY r.created_at, r.from_id");
    stmt.bind(1, to_id);
    std::vector<contact_request_row> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_text(1)});
    return out;
}

// Direction matters: a request from a to b does not answer for b to a, so a check for either needs
// two calls.
bool has_request(connection &db, std::string_view from_id, std::string_view to_id) {
    auto stmt = db.prepare("SELECT 1 FROM contact_requests WHERE from_id = ?1 AND to_id = ?2");
    stmt.bind(1, from_id).bind(2, to_id);
    return stmt.step();
}

void add_request(connection &db, std::string_view from_id, std::string_view to_id, std::int64_t now_ms) {
    db.prepare("INSERT INTO contact_requests (from_id, to_id, created_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING")
        .bind(1, from_id)
        .bind(2, to_id)
        .bind(3, now_ms)
        .run();
}

void delete_requests_between(connection &db, std::string_view a, std::string_view b) {
    db.prepare("DELETE FROM contact_requests WHERE (from_id = ?1 AND to_id = ?2) OR (from_id = ?2 AND to_id = ?1)")
        .bind(1, a)
        .bind(2, b)
        .run();
}

bool remove_contact_pair(connection &db, std::string_view a, std::string_view b) {
    db.prepare("DELETE FROM contacts WHERE (user_id = ?1 AND contact_id = ?2) OR (user_id = ?2 AND contact_id = ?1)")
        .bind(1, a)
        .bind(2, b)
        .run();
    // The count comes from the DELETE just run, so no other statement may be put between the two.
    // One remaining direction is enough for true.
    return db.changes() > 0;
}

void add_contact_pair(connection &db, std::string_view a, std::string_view b, std::int64_t now_ms) {
    // Both directions get the same now_ms. Run inside one write transaction, the two inserts take
    // effect together, which the one-direction check in are_contacts relies on.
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
