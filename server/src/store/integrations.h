#pragma once

// The outside services a workspace is connected to: the bank and cash-register modules with
// their credentials (secrets sealed, never in the clear), the shop and site-form webhook
// bindings, and the shop orders those brought into topics.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// A module switched on or off for a workspace by the platform's integration manager.
struct payment_module {
    std::string workspace_id;
    std::string workspace_name;
    std::string status; // "enabled" or "disabled"
    std::int64_t updated_at = 0;
};

[[nodiscard]] std::optional<payment_module> find_payment_module(connection &db, std::string_view workspace_id,
                                                                std::string_view module);
// Every workspace the module was ever switched for, by name.
[[nodiscard]] std::vector<payment_module> payment_modules(connection &db, std::string_view module);

struct workspace_name {
    std::string id;
    std::string name;
};
// All workspaces: the integration manager names them by name, slug or id.
[[nodiscard]] std::vector<workspace_name> all_workspace_names(connection &db);

struct bank_config {
    std::string workspace_id;
    std::string merchant_id;
    std::string account_id;
    std::string sealed_token;
    std::optional<std::string> callback_url;
    std::string webhook_public_key_url;
    std::optional<std::string> customer_code;
    std::optional<std::string> source_name;
    std::int64_t ttl_minutes = 1440;
    std::optional<std::string> default_topic_id;
    std::optional<std::string> default_topic_name; // read only
    std::int64_t configured_at = 0;
    std::int64_t updated_at = 0;
};
[[nodiscard]] std::optional<bank_config> find_bank_config(connection &db, std::string_view workspace_id);

struct kassa_config {
    std::string workspace_id;
    std::string public_id;
    std::string sealed_secret;
    std::string inn;
    std::int64_t taxation_system = 1;
    std::optional<std::int64_t> default_vat;
    std::int64_t configured_at = 0;
    std::int64_t updated_at = 0;
};
[[nodiscard]] std::optional<kassa_config> find_kassa_config(connection &db, std::string_view workspace_id);

struct webhook_binding {
    std::string id;
    std::string kind; // "woocommerce" or "contact_forms"
    std::string workspace_id;
    std::string topic_id;
    std::string topic_name; // read only
    std::optional<std::string> site_url;
    std::string path_token;
    std::string sealed_secret;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::int64_t> disabled_at;
};
// The workspace's bindings of that kind that are not switched off, oldest first.
[[nodiscard]] std::vector<webhook_binding>
active_webhook_bindings(connection &db, std::string_view workspace_id, std::string_view kind);
[[nodiscard]] std::optional<webhook_binding> find_webhook_binding(connection &db, std::string_view id);
[[nodiscard]] std::optional<webhook_binding>
find_webhook_binding_by_token(connection &db, std::string_view kind, std::string_view path_token);

struct shop_order {
    std::string message_id;
    std::string workspace_id;
    std::string topic_id;
    std::string wc_order_id;
    std::string currency;
    std::optional<std::int64_t> amount_minor; // null when not in roubles
    std::optional<std::string> billing_email;
    std::optional<std::string> billing_phone;
    std::int64_t created_at = 0;
};
[[nodiscard]] std::optional<shop_order> find_shop_order(connection &db, std::string_view message_id);

// The calls below write: run them inside database::write.

void set_payment_module(connection &db, std::string_view workspace_id, std::string_view module,
                        std::string_view status, std::int64_t now);
// Inserts or replaces the workspace's credentials; configured_at stays that of the first save.
void save_bank_config(connection &db, const bank_config &config);
void set_bank_default_topic(connection &db, std::string_view workspace_id,
                            const std::optional<std::string> &topic_id, std::int64_t now);
void save_kassa_config(connection &db, const kassa_config &config);
void insert_webhook_binding(connection &db, const webhook_binding &binding);
void disable_webhook_binding(connection &db, std::string_view id, std::int64_t now);
void insert_shop_order(connection &db, const shop_order &order);

} // namespace zev::server::store
