/*
 * Turns stored modules, roles and permissions into a module state, a yes or no, or a finished
 * refusal that a handler can return as it is. The functions that look something up do so through
 * the connection they are given and keep nothing between calls, so the answer belongs to the
 * caller's own read or write. A module's state and its refusal are separate steps: the state
 * functions only report, and module_refusal words the answer.
 */
#include "api/payment_access.h"

#include "api/workspace_rules.h"
#include "http/response.h"
#include "store/integrations.h"
#include "store/payments.h"

namespace zev::server::api {

module_state bank_module_state(store::connection &db, std::string_view workspace_id) {
    const auto module = store::find_payment_module(db, workspace_id, bank_module);
    if (!module)
        return module_state::not_connected;
    // Tested before the configuration, so a module that is switched off reports `disabled` even
    // while its credentials are still stored.
    if (module->status == "disabled")
        return module_state::disabled;
    return store::find_bank_config(db, workspace_id) ? module_state::ready : module_state::not_configured;
}

module_state kassa_module_state(store::connection &db, std::string_view workspace_id) {
    const auto module = store::find_payment_module(db, workspace_id, kassa_module);
    if (!module)
        return module_state::not_connected;
    if (module->status == "disabled")
        return module_state::disabled;
    return store::find_kassa_config(db, workspace_id) ? module_state::ready : module_state::not_configured;
}

response module_refusal(std::string_view module, module_state state) {
    // Any name other than bank_module gets the cash-register prefix.
    const std::string prefix = module == bank_module ? "TOCHKA_INTEGRATION_" : "CLOUDKASSIR_INTEGRATION_";
    switch (state) {
    case module_state::not_connected:
        return error_response(http::status::conflict, prefix + "NOT_CONNECTED");
    case module_state::disabled:
        return error_response(http::status::conflict, prefix + "DISABLED");
    case module_state::not_configured:
    // A ready module has no refusal of its own and would come out as NOT_CONFIGURED, so callers
    // rule `ready` out first.
    case module_state::ready:
        break;
    }
    return error_response(http::status::conflict, prefix + "NOT_CONFIGURED");
}

bool may_create_payments(store::connection &db, const topic_place &place) {
    // The role is already in `place`, so an admin passes without a permission lookup.
    return is_workspace_admin(place.caller.role()) ||
           store::has_topic_payment_permission(db, place.topic.topic.id, place.caller.user_id) ||
           store::has_workspace_payment_permission(db, place.topic.topic.workspace_id, place.caller.user_id);
}

std::variant<topic_place, response> payment_topic(store::connection &db, std::string_view workspace_id,
                                                  std::string_view topic_id, std::string_view user_id) {
    auto place = topic_place_of(db, workspace_id, topic_id, user_id);
    if (const auto *refusal = std::get_if<topic_refusal>(&place))
        return topic_refusal_response(*refusal);
    auto &found = std::get<topic_place>(place);
    // Payments, receipts and orders live in chat topics only.
    if (found.topic.topic.topic_type != "chat")
        return topic_refusal_response(topic_refusal::not_found);
    return std::move(found);
}

std::optional<response> refuse_unless_owner(store::connection &db, std::string_view workspace_id,
                                            std::string_view user_id) {
    auto found = caller_in(db, workspace_id, user_id);
    if (auto *refusal = std::get_if<response>(&found))
        return std::move(*refusal);
    // Stricter than may_create_payments: only the exact role "owner" passes, and admins are
    // refused.
    if (std::get<workspace_caller>(found).role() != "owner")
        return error_response(http::status::forbidden, "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    return std::nullopt;
}

response payment_not_found_response() {
    return error_response(http::status::not_found, "PAYMENT_NOT_FOUND");
}

} // namespace zev::server::api
