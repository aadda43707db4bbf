#pragma once

// Who may do what with payments and integrations, and whether a workspace's bank and
// cash-register modules are ready. Asked inside the read or write that acts, so a role or a
// module switched in between cannot slip through.

#include "api/topic_message_records.h"
#include "api/workspace_records.h"
#include "http/net.h"
#include "store/users.h"

#include <optional>
#include <string_view>
#include <variant>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

inline constexpr std::string_view bank_module = "tochka";
inline constexpr std::string_view kassa_module = "cloudkassir";

// Switched on by the integration manager, then configured by the owner; switched off keeps
// the credentials for when it comes back.
enum class module_state { not_connected, disabled, not_configured, ready };

[[nodiscard]] module_state bank_module_state(store::connection &db, std::string_view workspace_id);
[[nodiscard]] module_state kassa_module_state(store::connection &db, std::string_view workspace_id);
// The refusal of a module that is not ready: TOCHKA_INTEGRATION_… or CLOUDKASSIR_INTEGRATION_….
[[nodiscard]] response module_refusal(std::string_view module, module_state state);

// Payments in a topic: its viewers with a /pay permission for the topic or the whole
// workspace, and the workspace's owner and admins.
[[nodiscard]] bool may_create_payments(store::connection &db, const topic_place &place);

// A chat topic the caller sees, or 403 NOT_MEMBER / 404 NOT_FOUND.
[[nodiscard]] std::variant<topic_place, response> payment_topic(store::connection &db,
                                                                std::string_view workspace_id,
                                                                std::string_view topic_id,
                                                                std::string_view user_id);

// Nothing for the workspace's owner; 403 NOT_MEMBER for strangers and
// FORBIDDEN_WORKSPACE_OWNER_ONLY for its other members.
[[nodiscard]] std::optional<response>
refuse_unless_owner(store::connection &db, std::string_view workspace_id, std::string_view user_id);

// The payment routes take camelCase ids from bodies and queries; an id that is not one is the
// same 404 as an unknown one.
[[nodiscard]] response payment_not_found_response();

} // namespace zev::server::api

// Inside a function that answers a response: binds `name` to the value of a
// variant<T, response>, or returns the refusal.
#define ZEV_ACCESS_OR_RETURN(name, expr)                                                                     \
    auto name##_checked = (expr);                                                                            \
    if (auto *name##_refusal = std::get_if<::zev::server::response>(&name##_checked))                        \
        return std::move(*name##_refusal);                                                                   \
    auto &name = std::get<0>(name##_checked)
