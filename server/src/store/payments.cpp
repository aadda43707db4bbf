/*
 * Stores and queries payments, payment permissions and fiscal receipts in three SQLite tables. One
 * column list per row type serves the SELECTs and the INSERT alike, so the row readers and the
 * numbered bindings depend on its order. The two queue queries return ids only, soonest first, and
 * those ids fit the find and set calls. A permission row with a NULL topic_id covers the whole
 * workspace, and the permission queries tell the two kinds apart by that NULL. SQLite failures
 * surface as sqlite_error from the statement calls, while a lookup without a match gives an empty
 * result.
 */
#include "store/payments.h"

namespace zev::server::store {
namespace {

// The order is a contract: the n-th name is column n-1 in read_payment and parameter ?n in
// insert_topic_payment. For example qrc_id is fifth, so it is read from column 4 and bound as ?5.
// A new column has to be added in all three places and in the placeholder list.
constexpr const char *payment_columns =
    "id, workspace_id, topic_id, message_id, qrc_id, amount_minor, purpose, status, created_by, "
    "customer_email, "
    "customer_phone, order_message_id, test_mode, created_at, expires_at, paid_at";

topic_payment read_payment(const statement &stmt) {
    topic_payment p;
    p.id = stmt.column_text(0);
    p.workspace_id = stmt.column_text(1);
    p.topic_id = stmt.column_text(2);
    p.message_id = stmt.column_text(3);
    p.qrc_id = stmt.column_text(4);
    p.amount_minor = stmt.column_int64(5);
    p.purpose = stmt.column_text(6);
    p.status = stmt.column_text(7);
    p.created_by = stmt.column_text(8);
    p.customer_email = stmt.column_optional_text(9);
    p.customer_phone = stmt.column_optional_text(10);
    p.order_message_id = stmt.column_optional_text(11);
    p.test_mode = stmt.column_int64(12) != 0;
    p.created_at = stmt.column_int64(13);
    p.expires_at = stmt.column_int64(14);
    // NULL stays an empty optional here; column_int64 would turn it into 0, which reads as a real
    // timestamp.
    p.paid_at = stmt.column_optional_int64(15);
    return p;
}

// The same contract as for payments: held is eleventh, so read_receipt takes it from column 10 and
// insert_fiscal_receipt binds it as ?11.
constexpr const char *receipt_columns = "id, workspace_id, topic_id, payment_id, amount_minor, item_label, "
                                        "customer_email, customer_phone, test_mode, "
                                        "status, held, process_at, created_at, updated_at";

fiscal_receipt read_receipt(const statement &stmt) {
    fiscal_receipt r;
    r.id = stmt.column_text(0);
    r.workspace_id = stmt.column_text(1);
    r.topic_id = stmt.column_optional_text(2);
    r.payment_id = stmt.column_optional_text(3);
    r.amount_minor = stmt.column_int64(4);
    r.item_label = stmt.column_text(5);
    r.customer_email = stmt.column_optional_text(6);
    r.customer_phone = stmt.column_optional_text(7);
    r.test_mode = stmt.column_int64(8) != 0;
    r.status = stmt.column_text(9);
    r.held = stmt.column_int64(10) != 0;
    r.process_at = stmt.column_int64(11);
    r.created_at = stmt.column_int64(12);
    r.updated_at = stmt.column_int64(13);
    return r;
}

// Runs an already bound statement to its end. The id must be the first selected column; no rows
// give an empty vector.
std::vector<std::string> ids_of(statement &stmt) {
    std::vector<std::string> out;
    while (stmt.step())
        out.push_back(stmt.column_text(0));
    return out;
}

} // namespace

std::optional<topic_payment> find_topic_payment(connection &db, std::string_view id) {
    // Only the constant column list is joined into the SQL text; the id goes in as a bound
    // parameter.
    auto stmt = db.prepare(std::string("SELECT ") + payment_columns + " FROM topic_payments WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return read_payment(stmt);
}

std::vector<std::string> expired_pending_payments(connection &db, std::int64_t now, int limit) {
    // The bound is inclusive: a payment with expires_at 1000 is returned when now is 1000, but not
    // at 999. Rows beyond the limit surface in a later call, once the earlier ones have left
    // 'pending'; until then the same ids come back.
    auto stmt = db.prepare("SELECT id FROM topic_payments WHERE status = 'pending' AND expires_at <= ?1 "
                           "ORDER BY expires_at LIMIT ?2");
    stmt.bind(1, now).bind(2, limit);
    return ids_of(stmt);
}

std::vector<payment_permission> payment_permissions(connection &db, std::string_view workspace_id,
                                                    std::string_view topic_id) {
    // A user holding both kinds of permission appears twice. `topic_id IS NULL` evaluates to 0 or
    // 1 and sorts ascending, so the topic's own row comes before the workspace-wide one, and the
    // same value fills workspace_wide. The inner join leaves out permissions whose user row is
    // gone.
    auto stmt = db.prepare("SELECT p.user_id, u.username, p.topic_id IS NULL FROM payment_permissions p "
                           "JOIN users u ON u.id = p.user_id "
                           "WHERE p.workspace_id = ?1 AND (p.topic_id = ?2 OR p.topic_id IS NULL) "
                           "ORDER BY u.username, p.topic_id IS NULL");
    stmt.bind(1, workspace_id).bind(2, topic_id);
    std::vector<payment_permission> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_int64(2) != 0});
    return out;
}

// Looks at the topic's own rows only. A workspace-wide row has a NULL topic_id, which never equals
// ?1, so a user with just that permission gets false here and needs
// has_workspace_payment_permission as well.
bool has_topic_payment_permission(connection &db, std::string_view topic_id, std::string_view user_id) {
    auto stmt = db.prepare("SELECT 1 FROM payment_permissions WHERE topic_id = ?1 AND user_id = ?2");
    stmt.bind(1, topic_id).bind(2, user_id);
    return stmt.step();
}

bool has_workspace_payment_permission(connection &db, std::string_view workspace_id,
                                      std::string_view user_id) {
    // Without the IS NULL test, a permission on a single topic of the workspace would pass for one
    // on all of it.
    auto stmt = db.prepare(
        "SELECT 1 FROM payment_permissions WHERE workspace_id = ?1 AND topic_id IS NULL AND user_id = ?2");
    stmt.bind(1, workspace_id).bind(2, user_id);
    return stmt.step();
}

std::optional<fiscal_receipt> find_fiscal_receipt(connection &db, std::string_view id) {
    auto stmt = db.prepare(std::string("SELECT ") + receipt_columns + " FROM fiscal_receipts WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return read_receipt(stmt);
}

// Receipts stored without a payment have a NULL payment_id and are never matched here.
std::optional<fiscal_receipt> receipt_of_payment(connection &db, std::string_view payment_id) {
    auto stmt =
        db.prepare(std::string("SELECT ") + receipt_columns + " FROM fiscal_receipts WHERE payment_id = ?1");
    stmt.bind(1, payment_id);
    if (!stmt.step())
        return std::nullopt;
    return read_receipt(stmt);
}

// A held receipt is skipped however long it has been due; the bound on process_at is inclusive, as
// for expired payments.
std::vector<std::string> due_fiscal_receipts(connection &db, std::int64_t now, int limit) {
    auto stmt =
        db.prepare("SELECT id FROM fiscal_receipts WHERE status = 'queued' AND held = 0 AND process_at <= ?1 "
                   "ORDER BY process_at LIMIT ?2");
    stmt.bind(1, now).bind(2, limit);
    return ids_of(stmt);
}

// Optional fields that are empty are bound as NULL, which read_payment turns back into empty
// optionals.
void insert_topic_payment(connection &db, const topic_payment &p) {
    db.prepare(std::string("INSERT INTO topic_payments (") + payment_columns +
               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)")
        .bind(1, p.id)
        .bind(2, p.workspace_id)
        .bind(3, p.topic_id)
        .bind(4, p.message_id)
        .bind(5, p.qrc_id)
        .bind(6, p.amount_minor)
        .bind(7, p.purpose)
        .bind(8, p.status)
        .bind(9, p.created_by)
        .bind(10, p.customer_email)
        .bind(11, p.customer_phone)
        .bind(12, p.order_message_id)
        .bind(13, p.test_mode)
        .bind(14, p.created_at)
        .bind(15, p.expires_at)
        .bind(16, p.paid_at)
        .run();
}

// Overwrites paid_at every time, so passing an empty optional clears a time stored earlier. The
// current status is not consulted: the caller decides which transitions are allowed. An unknown id
// changes nothing and raises no error.
void set_topic_payment_status(connection &db, std::string_view id, std::string_view status,
                              const std::optional<std::int64_t> &paid_at) {
    db.prepare("UPDATE topic_payments SET status = ?2, paid_at = ?3 WHERE id = ?1")
        .bind(1, id)
        .bind(2, status)
        .bind(3, paid_at)
        .run();
}

void insert_payment_permission(connection &db, std::string_view workspace_id, std::string_view topic_id,
                               std::string_view user_id, std::string_view granted_by, std::int64_t now) {
    auto stmt = db.prepare(
        "INSERT INTO payment_permissions (workspace_id, topic_id, user_id, granted_by, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    stmt.bind(1, workspace_id);
    // An empty view would be bound as empty text, not NULL, and the `topic_id IS NULL` tests above
    // would then miss the row, so the workspace-wide case needs an explicit NULL.
    if (topic_id.empty())
        stmt.bind_null(2);
    else
        stmt.bind(2, topic_id);
    stmt.bind(3, user_id).bind(4, granted_by).bind(5, now).run();
}

// Workspace-wide permissions survive this, because their NULL topic_id matches no topic. Deleting
// a permission that is not there does nothing.
void delete_topic_payment_permission(connection &db, std::string_view topic_id, std::string_view user_id) {
    db.prepare("DELETE FROM payment_permissions WHERE topic_id = ?1 AND user_id = ?2")
        .bind(1, topic_id)
        .bind(2, user_id)
        .run();
}

// Status, held and process_at are stored as the struct has them. With the defaults for the first
// two, the receipt is queued and becomes due at process_at.
void insert_fiscal_receipt(connection &db, const fiscal_receipt &r) {
    db.prepare(std::string("INSERT INTO fiscal_receipts (") + receipt_columns +
               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
        .bind(1, r.id)
        .bind(2, r.workspace_id)
        .bind(3, r.topic_id)
        .bind(4, r.payment_id)
        .bind(5, r.amount_minor)
        .bind(6, r.item_label)
        .bind(7, r.customer_email)
        .bind(8, r.customer_phone)
        .bind(9, r.test_mode)
        .bind(10, r.status)
        .bind(11, r.held)
        .bind(12, r.process_at)
        .bind(13, r.created_at)
        .bind(14, r.updated_at)
        .run();
}

// Clears held together with the status change, so a processed receipt is never left marked as
// held. It applies to a held receipt too, since neither flag nor status is checked.
void set_fiscal_receipt_processed(connection &db, std::string_view id, std::int64_t now) {
    db.prepare("UPDATE fiscal_receipts SET status = 'processed', held = 0, updated_at = ?2 WHERE id = ?1")
        .bind(1, id)
        .bind(2, now)
        .run();
}

// The status condition keeps a processed receipt untouched, updated_at included. Releasing does
// not move process_at: a receipt due at 1000 and released at 5000 is picked up by the next
// due_fiscal_receipts call with that time.
void set_fiscal_receipt_held(connection &db, std::string_view id, bool held, std::int64_t now) {
    db.prepare("UPDATE fiscal_receipts SET held = ?2, updated_at = ?3 WHERE id = ?1 AND status = 'queued'")
        .bind(1, id)
        .bind(2, held)
        .bind(3, now)
        .run();
}

} // namespace zev::server::store
