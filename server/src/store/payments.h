#pragma once

// Payments in workspace topics, who may create them, and the fiscal receipts issued for them.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// A payment and the topic message that carries its card.
struct topic_payment {
    std::string id;
    std::string workspace_id;
    std::string topic_id;
    std::string message_id;
    std::string qrc_id;
    std::int64_t amount_minor = 0;
    std::string purpose;
    std::string status = "pending"; // "pending", "paid", "expired", "failed", "cancelled"
    std::string created_by;
    std::optional<std::string> customer_email;
    std::optional<std::string> customer_phone;
    // The shop order this payment was offered for, when it was.
    std::optional<std::string> order_message_id;
    bool test_mode = false;
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
    std::optional<std::int64_t> paid_at;
};

[[nodiscard]] std::optional<topic_payment> find_topic_payment(connection &db, std::string_view id);
// Waiting payments whose time ran out by `now`, soonest first.
[[nodiscard]] std::vector<std::string> expired_pending_payments(connection &db, std::int64_t now, int limit);

// One /pay permission as the list shows it.
struct payment_permission {
    std::string user_id;
    std::string username;
    bool workspace_wide = false;
};

// The topic's permissions and the workspace-wide ones, by user name.
[[nodiscard]] std::vector<payment_permission>
payment_permissions(connection &db, std::string_view workspace_id, std::string_view topic_id);
[[nodiscard]] bool has_topic_payment_permission(connection &db, std::string_view topic_id,
                                                std::string_view user_id);
[[nodiscard]] bool has_workspace_payment_permission(connection &db, std::string_view workspace_id,
                                                    std::string_view user_id);

struct fiscal_receipt {
    std::string id;
    std::string workspace_id;
    std::optional<std::string> topic_id;
    std::optional<std::string> payment_id;
    std::int64_t amount_minor = 0;
    std::string item_label;
    std::optional<std::string> customer_email;
    std::optional<std::string> customer_phone;
    bool test_mode = false;
    std::string status = "queued"; // "queued", then "processed"
    bool held = false;             // a test holds it in the queue
    std::int64_t process_at = 0;   // when the cash register gets to it
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
};

[[nodiscard]] std::optional<fiscal_receipt> find_fiscal_receipt(connection &db, std::string_view id);
[[nodiscard]] std::optional<fiscal_receipt> receipt_of_payment(connection &db, std::string_view payment_id);
// Queued receipts due by `now` and not held, soonest first.
[[nodiscard]] std::vector<std::string> due_fiscal_receipts(connection &db, std::int64_t now, int limit);

// The calls below write: run them inside database::write.

void insert_topic_payment(connection &db, const topic_payment &payment);
void set_topic_payment_status(connection &db, std::string_view id, std::string_view status,
                              const std::optional<std::int64_t> &paid_at);
// `topic_id` empty: a permission on the whole workspace.
void insert_payment_permission(connection &db, std::string_view workspace_id, std::string_view topic_id,
                               std::string_view user_id, std::string_view granted_by, std::int64_t now);
void delete_topic_payment_permission(connection &db, std::string_view topic_id, std::string_view user_id);
void insert_fiscal_receipt(connection &db, const fiscal_receipt &receipt);
void set_fiscal_receipt_processed(connection &db, std::string_view id, std::int64_t now);
void set_fiscal_receipt_held(connection &db, std::string_view id, bool held, std::int64_t now);

} // namespace zev::server::store
