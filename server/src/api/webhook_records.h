#pragma once

// What the webhook binding routes and the receivers share: the two kinds of bindings, their
// JSON record, and turning what a shop or a site sends into the topic message it becomes.

#include "store/database.h"
#include "store/integrations.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// The news channel's account writes what shops and sites send.
inline constexpr std::string_view webhook_author_id = "00000000-0000-4000-8000-000000000001";

struct webhook_kind {
    std::string_view key;       // webhook_bindings.kind
    std::string_view route;     // under /api/integrations/ and /hooks/
    std::string_view signature; // the header that carries the body's HMAC
    std::size_t max_body_bytes = 0;
};
inline constexpr webhook_kind shop_webhooks{"woocommerce", "woocommerce", "X-WC-Webhook-Signature",
                                            256 * 1024};
inline constexpr webhook_kind form_webhooks{"contact_forms", "contact-forms", "X-Quen-Webhook-Signature",
                                            64 * 1024};

// WebhookBinding: ids, the topic, the site, where the shop delivers (always absolute on the
// service's public address) and when it was made, changed and switched off.
[[nodiscard]] boost::json::object binding_json(const app_context &app, const webhook_kind &kind,
                                               const store::webhook_binding &binding);

// Posts an order or a site-form request into the binding's topic; the answer is the message id,
// or the reason the body was refused.
struct delivery_refusal {
    std::string reason;
};
[[nodiscard]] std::variant<std::string, delivery_refusal>
deliver_shop_order(app_context &app, const store::webhook_binding &binding, std::string_view raw_body);
[[nodiscard]] std::variant<std::string, delivery_refusal>
deliver_form_request(app_context &app, const store::webhook_binding &binding, std::string_view raw_body);

} // namespace zev::server::api
