/*
 * Reads the fields of payment request bodies and gives back either a checked value or a finished
 * INVALID_INPUT response with a message in Russian. The smaller readers handle one field or one
 * pair; read_payment_request chains them and returns the first refusal, so a body with several
 * mistakes reports one. None of them needs the store, so they can run before a transaction is
 * opened.
 */
#include "api/payment_requests.h"

#include "api/account_rules.h"
#include "api/payment_rules.h"
#include "http/response.h"

namespace zev::server::api {

response payment_input_error(std::string_view message) {
    return error_response(http::status::bad_request, "INVALID_INPUT", message);
}

std::variant<std::string, response> required_payment_text(const boost::json::object &body,
                                                          std::string_view key) {
    const auto *value = body.if_contains(key);
    // The limit is in bytes and applies before trimming: a 256-byte id with one space after it is
    // 257 bytes and is refused.
    if (!value || !value->is_string() || trimmed(value->as_string()).empty() ||
        value->as_string().size() > 256)
        return payment_input_error("Неверное поле: " + std::string(key));
    return trimmed(value->as_string());
}

std::variant<std::optional<std::string>, response> optional_payment_text(const boost::json::object &body,
                                                                         std::string_view key) {
    const auto *value = body.if_contains(key);
    // Absent, null and blank all mean "no value"; only a wrong type is refused. Length is not
    // limited here, so a caller that needs a bound sets its own, as mail_part does.
    if (!value || value->is_null())
        return std::optional<std::string>{};
    if (!value->is_string())
        return payment_input_error("Неверное поле: " + std::string(key));
    auto text = trimmed(value->as_string());
    if (text.empty())
        return std::optional<std::string>{};
    return std::optional<std::string>{std::move(text)};
}

std::variant<customer_contact, response> read_customer_contact(const boost::json::object &body) {
    auto email = optional_payment_text(body, "customerEmail");
    if (auto *refused = std::get_if<response>(&email))
        return std::move(*refused);
    auto phone = optional_payment_text(body, "customerPhone");
    if (auto *refused = std::get_if<response>(&phone))
        return std::move(*refused);
    // Both refusals have returned by now, so index 0, the optional text, is what each variant
    // holds.
    customer_contact contact{std::get<0>(std::move(email)), std::get<0>(std::move(phone))};
    // One contact or none is accepted. A blank email next to a phone passes, because the blank was
    // read as no value.
    if (contact.email && contact.phone)
        return payment_input_error("Укажите либо email, либо телефон покупателя");
    if (contact.email && !is_contact_email(*contact.email))
        return payment_input_error("Некорректный email покупателя");
    if (contact.phone && !is_contact_phone(*contact.phone))
        return payment_input_error("Некорректный телефон покупателя");
    return contact;
}

std::variant<std::int64_t, response> read_amount_rub(const boost::json::object &body) {
    const auto *value = body.if_contains("amountRub");
    // A missing field and one whole_number rejects share one message. The result is in whole
    // roubles, not in the minor units a stored payment carries.
    const auto amount = value ? whole_number(*value, 1, max_payment_rub) : std::nullopt;
    if (!amount)
        return payment_input_error("Сумма — целое число рублей от 1 до 1 000 000");
    return *amount;
}

std::variant<std::string, response> read_purpose(const boost::json::object &body, std::string_view key) {
    const auto *value = body.if_contains(key);
    const auto purpose = value && value->is_string() ? valid_purpose(value->as_string()) : std::nullopt;
    if (!purpose)
        return payment_input_error("Назначение — одна строка от 1 до 140 символов");
    // The text valid_purpose returned goes on from here, not the raw field.
    return *purpose;
}

// The order of the checks decides which message the user sees: ids, amount, purpose, contact. With
// amountRub 0 and no purpose the amount is reported, since 0 is below the minimum of 1.
std::variant<payment_request, response> read_payment_request(const boost::json::object &body) {
    payment_request request;
    for (auto [key, out] :
         {std::pair{"workspaceId", &request.workspace_id}, std::pair{"topicId", &request.topic_id}}) {
        auto id = required_payment_text(body, key);
        if (auto *refused = std::get_if<response>(&id))
            return std::move(*refused);
        *out = std::get<std::string>(std::move(id));
    }
    auto amount = read_amount_rub(body);
    if (auto *refused = std::get_if<response>(&amount))
        return std::move(*refused);
    request.amount_rub = std::get<std::int64_t>(amount);
    auto purpose = read_purpose(body, "purpose");
    if (auto *refused = std::get_if<response>(&purpose))
        return std::move(*refused);
    request.purpose = std::get<std::string>(std::move(purpose));
    auto contact = read_customer_contact(body);
    if (auto *refused = std::get_if<response>(&contact))
        return std::move(*refused);
    request.contact = std::get<customer_contact>(std::move(contact));
    return request;
}

} // namespace zev::server::api
