/*
 * Reads and writes the rows behind a workspace's bank, cash-register and webhook connections and
 * its shop orders. Lookups of one row bind, step once and give nullopt when nothing matches; lists
 * step until the rows run out. The webhook binding reads share one column list and one row reader,
 * so those two must change together. Module and config saves are upserts that leave one row per
 * key, while bindings and orders are plain inserts. Sealed values pass through as they are, and no
 * function opens a transaction of its own.
 */
#include "store/integrations.h"

namespace zev::server::store {
namespace {

// The position of each column is what read_binding relies on, so a new column goes at the end or
// the reader's indexes shift. A query that uses this list must alias webhook_bindings as b and
// join topics as t.
constexpr const char *binding_columns = "b.id, b.kind, b.workspace_id, b.topic_id, t.name, b.site_url, "
                                        "b.path_token, b.sealed_secret, b.created_at, "
                                        "b.updated_at, b.disabled_at";

// Expects a statement already stepped onto a row that was selected with binding_columns; index 4
// is the joined topic name, not a column of the binding itself.
webhook_binding read_binding(const statement &stmt) {
    webhook_binding b;
    b.id = stmt.column_text(0);
    b.kind = stmt.column_text(1);
    b.workspace_id = stmt.column_text(2);
    b.topic_id = stmt.column_text(3);
    b.topic_name = stmt.column_text(4);
    b.site_url = stmt.column_optional_text(5);
    b.path_token = stmt.column_text(6);
    b.sealed_secret = stmt.column_text(7);
    b.created_at = stmt.column_int64(8);
    b.updated_at = stmt.column_int64(9);
    b.disabled_at = stmt.column_optional_int64(10);
    return b;
}

// Takes a statement with its parameters already bound and reads only the first row, so the
// caller's WHERE has to single out one binding.
std::optional<webhook_binding> one_binding(statement &stmt) {
    if (!stmt.step())
        return std::nullopt;
    return read_binding(stmt);
}

} // namespace

// Gives nullopt when the module was never switched for the workspace, which differs from a row
// whose status is "disabled". The workspace name comes from the join, so a rename shows up without
// touching payment_modules.
std::optional<payment_module> find_payment_module(connection &db, std::string_view workspace_id,
                                                  std::string_view module) {
    auto stmt =
        db.prepare("SELECT m.workspace_id, w.name, m.status, m.updated_at FROM payment_modules m "
                   "JOIN workspaces w ON w.id = m.workspace_id WHERE m.workspace_id = ?1 AND m.module = ?2");
    stmt.bind(1, workspace_id).bind(2, module);
    if (!stmt.step())
        return std::nullopt;
    return payment_module{stmt.column_text(0), stmt.column_text(1), stmt.column_text(2),
                          stmt.column_int64(3)};
}

// Status is not filtered, so workspaces where the module is now off are listed too. The workspace
// id settles the order of equal names.
std::vector<payment_module> payment_modules(connection &db, std::string_view module) {
    auto stmt =
        db.prepare("SELECT m.workspace_id, w.name, m.status, m.updated_at FROM payment_modules m "
                   "JOIN workspaces w ON w.id = m.workspace_id WHERE m.module = ?1 ORDER BY w.name, w.id");
    stmt.bind(1, module);
    std::vector<payment_module> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_text(2), stmt.column_int64(3)});
    return out;
}

// Oldest workspace first; the id keeps the order stable when two share a creation time.
std::vector<workspace_name> all_workspace_names(connection &db) {
    auto stmt = db.prepare("SELECT id, name FROM workspaces ORDER BY created_at, id");
    std::vector<workspace_name> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_text(1)});
    return out;
}

std::optional<bank_config> find_bank_config(connection &db, std::string_view workspace_id) {
    // The LEFT JOIN keeps a config that has no default topic: the row still comes back, with a
    // null topic name. An inner join would make such a bank look unconfigured.
    auto stmt = db.prepare(
        "SELECT c.workspace_id, c.merchant_id, c.account_id, c.sealed_token, c.callback_url, "
        "c.webhook_public_key_url, "
        "c.customer_code, c.source_name, c.ttl_minutes, c.default_topic_id, t.name, c.configured_at, "
        "c.updated_at "
        "FROM bank_configs c LEFT JOIN topics t ON t.id = c.default_topic_id WHERE c.workspace_id = ?1");
    stmt.bind(1, workspace_id);
    if (!stmt.step())
        return std::nullopt;
    bank_config c;
    c.workspace_id = stmt.column_text(0);
    c.merchant_id = stmt.column_text(1);
    c.account_id = stmt.column_text(2);
    c.sealed_token = stmt.column_text(3);
    c.callback_url = stmt.column_optional_text(4);
    c.webhook_public_key_url = stmt.column_text(5);
    c.customer_code = stmt.column_optional_text(6);
    c.source_name = stmt.column_optional_text(7);
    c.ttl_minutes = stmt.column_int64(8);
    c.default_topic_id = stmt.column_optional_text(9);
    c.default_topic_name = stmt.column_optional_text(10);
    c.configured_at = stmt.column_int64(11);
    c.updated_at = stmt.column_int64(12);
    return c;
}

std::optional<kassa_config> find_kassa_config(connection &db, std::string_view workspace_id) {
    auto stmt =
        db.prepare("SELECT workspace_id, public_id, sealed_secret, inn, taxation_system, default_vat, "
                   "configured_at, updated_at FROM kassa_configs WHERE workspace_id = ?1");
    stmt.bind(1, workspace_id);
    if (!stmt.step())
        return std::nullopt;
    // Filled by position, so the SELECT list must follow the field order of kassa_config. An
    // absent default_vat stays null and is not read as 0, which would be a value of its own.
    return kassa_config{stmt.column_text(0),  stmt.column_text(1),  stmt.column_text(2),
                        stmt.column_text(3),  stmt.column_int64(4), stmt.column_optional_int64(5),
                        stmt.column_int64(6), stmt.column_int64(7)};
}

// A binding with disabled_at set is skipped, as is one whose topic row is gone, because of the
// inner join.
std::vector<webhook_binding> active_webhook_bindings(connection &db, std::string_view workspace_id,
                                                     std::string_view kind) {
    auto stmt = db.prepare(std::string("SELECT ") + binding_columns +
                           " FROM webhook_bindings b JOIN topics t ON t.id = b.topic_id "
                           "WHERE b.workspace_id = ?1 AND b.kind = ?2 AND b.disabled_at IS NULL "
                           "ORDER BY b.created_at, b.id");
    stmt.bind(1, workspace_id).bind(2, kind);
    std::vector<webhook_binding> out;
    while (stmt.step())
        out.push_back(read_binding(stmt));
    return out;
}

// Finds switched-off bindings as well; the caller can tell them by disabled_at.
std::optional<webhook_binding> find_webhook_binding(connection &db, std::string_view id) {
    auto stmt = db.prepare(std::string("SELECT ") + binding_columns +
                           " FROM webhook_bindings b JOIN topics t ON t.id = b.topic_id WHERE b.id = ?1");
    stmt.bind(1, id);
    return one_binding(stmt);
}

// The token is matched together with the kind, so a token issued for one kind finds nothing under
// another. Like the lookup by id, this does not filter on disabled_at.
std::optional<webhook_binding> find_webhook_binding_by_token(connection &db, std::string_view kind,
                                                             std::string_view path_token) {
    auto stmt = db.prepare(std::string("SELECT ") + binding_columns +
                           " FROM webhook_bindings b JOIN topics t ON t.id = b.topic_id "
                           "WHERE b.kind = ?1 AND b.path_token = ?2");
    stmt.bind(1, kind).bind(2, path_token);
    return one_binding(stmt);
}

std::optional<shop_order> find_shop_order(connection &db, std::string_view message_id) {
    auto stmt = db.prepare("SELECT message_id, workspace_id, topic_id, wc_order_id, currency, amount_minor, "
                           "billing_email, billing_phone, created_at FROM shop_orders WHERE message_id = ?1");
    stmt.bind(1, message_id);
    if (!stmt.step())
        return std::nullopt;
    // Also filled by position: the selected columns and the fields of shop_order must keep the
    // same order.
    return shop_order{
        stmt.column_text(0),          stmt.column_text(1),          stmt.column_text(2),
        stmt.column_text(3),          stmt.column_text(4),          stmt.column_optional_int64(5),
        stmt.column_optional_text(6), stmt.column_optional_text(7), stmt.column_int64(8)};
}

// Switching again rewrites the same row, so only the latest status is kept and no trail of earlier
// ones. SQLite accepts this conflict target only if (workspace_id, module) has a unique index or
// is the primary key.
void set_payment_module(connection &db, std::string_view workspace_id, std::string_view module,
                        std::string_view status, std::int64_t now) {
    db.prepare(
          "INSERT INTO payment_modules (workspace_id, module, status, updated_at) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (workspace_id, module) DO UPDATE SET status = excluded.status, "
          "updated_at = excluded.updated_at")
        .bind(1, workspace_id)
        .bind(2, module)
        .bind(3, status)
        .bind(4, now)
        .run();
}

// On a second save the update list leaves out configured_at and default_topic_id, so both keep
// their stored values whatever the passed config holds. Saved at 1000 and again at 2000, the row
// has configured_at 1000 and updated_at 2000. The topic of an existing row changes through
// set_bank_default_topic; default_topic_name is never written, as it comes from the join.
void save_bank_config(connection &db, const bank_config &c) {
    db.prepare(
          "INSERT INTO bank_configs (workspace_id, merchant_id, account_id, sealed_token, callback_url, "
          "webhook_public_key_url, customer_code, source_name, ttl_minutes, default_topic_id, configured_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
          "ON CONFLICT (workspace_id) DO UPDATE SET merchant_id = excluded.merchant_id, "
          "account_id = excluded.account_id, sealed_token = excluded.sealed_token, "
          "callback_url = excluded.callback_url, webhook_public_key_url = excluded.webhook_public_key_url, "
          "customer_code = excluded.customer_code, source_name = excluded.source_name, "
          "ttl_minutes = excluded.ttl_minutes, updated_at = excluded.updated_at")
        .bind(1, c.workspace_id)
        .bind(2, c.merchant_id)
        .bind(3, c.account_id)
        .bind(4, c.sealed_token)
        .bind(5, c.callback_url)
        .bind(6, c.webhook_public_key_url)
        .bind(7, c.customer_code)
        .bind(8, c.source_name)
        .bind(9, c.ttl_minutes)
        .bind(10, c.default_topic_id)
        .bind(11, c.configured_at)
        .bind(12, c.updated_at)
        .run();
}

// A plain UPDATE: with no bank config for the workspace it matches no row and changes nothing, so
// the config has to be saved first.
void set_bank_default_topic(connection &db, std::string_view workspace_id,
                            const std::optional<std::string> &topic_id, std::int64_t now) {
    db.prepare("UPDATE bank_configs SET default_topic_id = ?2, updated_at = ?3 WHERE workspace_id = ?1")
        .bind(1, workspace_id)
        .bind(2, topic_id)
        .bind(3, now)
        .run();
}

// Replaces every setting of an existing row, default_vat included, so the caller passes the full
// config and not just the changed fields. Only configured_at survives from the first save.
void save_kassa_config(connection &db, const kassa_config &c) {
    db.prepare("INSERT INTO kassa_configs (workspace_id, public_id, sealed_secret, inn, taxation_system, "
               "default_vat, "
               "configured_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
               "ON CONFLICT (workspace_id) DO UPDATE SET public_id = excluded.public_id, "
               "sealed_secret = excluded.sealed_secret, inn = excluded.inn, "
               "taxation_system = excluded.taxation_system, default_vat = excluded.default_vat, "
               "updated_at = excluded.updated_at")
        .bind(1, c.workspace_id)
        .bind(2, c.public_id)
        .bind(3, c.sealed_secret)
        .bind(4, c.inn)
        .bind(5, c.taxation_system)
        .bind(6, c.default_vat)
        .bind(7, c.configured_at)
        .bind(8, c.updated_at)
        .run();
}

// Writes neither topic_name, which belongs to the topic, nor disabled_at, so a value set there in
// the passed binding is ignored.
void insert_webhook_binding(connection &db, const webhook_binding &b) {
    db.prepare("INSERT INTO webhook_bindings (id, kind, workspace_id, topic_id, site_url, path_token, "
               "sealed_secret, "
               "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, b.id)
        .bind(2, b.kind)
        .bind(3, b.workspace_id)
        .bind(4, b.topic_id)
        .bind(5, b.site_url)
        .bind(6, b.path_token)
        .bind(7, b.sealed_secret)
        .bind(8, b.created_at)
        .bind(9, b.updated_at)
        .run();
}

// The row is kept and only marked. The IS NULL condition preserves the first switch-off time:
// disabled at 1000 and called again at 2000, the binding still says 1000 in both columns. An
// unknown id changes nothing.
void disable_webhook_binding(connection &db, std::string_view id, std::int64_t now) {
    db.prepare("UPDATE webhook_bindings SET disabled_at = ?2, updated_at = ?2 WHERE id = ?1 AND disabled_at "
               "IS NULL")
        .bind(1, id)
        .bind(2, now)
        .run();
}

// Has no conflict clause, so an order that breaks a constraint of the table is refused and never
// overwrites a stored one.
void insert_shop_order(connection &db, const shop_order &o) {
    db.prepare(
          "INSERT INTO shop_orders (message_id, workspace_id, topic_id, wc_order_id, currency, amount_minor, "
          "billing_email, billing_phone, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, o.message_id)
        .bind(2, o.workspace_id)
        .bind(3, o.topic_id)
        .bind(4, o.wc_order_id)
        .bind(5, o.currency)
        .bind(6, o.amount_minor)
        .bind(7, o.billing_email)
        .bind(8, o.billing_phone)
        .bind(9, o.created_at)
        .run();
}

} // namespace zev::server::store
