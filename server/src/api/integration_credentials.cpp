// The owner's side of a connected module: the bank's and the cash register's credentials
// (checked by the fake bank, which refuses any value "fail"; secrets sealed at rest and never
// answered), a try of them without saving, and the topic where payments for shop orders go.
// Addresses are stored as typed and never fetched.
#include "api/payment_access.h"
#include "api/payment_requests.h"
#include "api/payment_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/integrations.h"
#include "store/topics.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zev::server::api {
namespace {

using boost::json::object;

constexpr std::size_t max_field_bytes = 256;
constexpr std::size_t max_secret_bytes = 8192;
// 43 200 minutes are 30 days of 1440 minutes.
constexpr std::int64_t max_ttl_minutes = 43'200;

// A short text field: absent, null or blank is nothing; otherwise one line of at most 256 bytes.
std::variant<std::optional<std::string>, response> short_text(const object &body, std::string_view key,
                                                              std::size_t max = max_field_bytes) {
    auto read = optional_payment_text(body, key);
    if (auto *refused = std::get_if<response>(&read))
        return std::move(*refused);
    auto &text = std::get<std::optional<std::string>>(read);
    // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be negative, hence
    // below 0x20, and Cyrillic text would be refused. Line breaks and tabs are control characters
    // and are refused.
    if (text && (text->size() > max || std::any_of(text->begin(), text->end(), [](char c) {
                     return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                 })))
        return payment_input_error("Неверное поле: " + std::string(key));
    // `text` is a reference into `read`, so without the move the string would be copied.
    return std::move(text);
}

// Allows 2048 bytes in place of the usual 256. An absent address passes as nothing; whether it is
// required is up to the form: the bank form demands the public key address but not the callback.
std::variant<std::optional<std::string>, response> stored_url(const object &body, std::string_view key) {
    auto read = short_text(body, key, 2048);
    if (auto *refused = std::get_if<response>(&read))
        return std::move(*refused);
    auto &url = std::get<std::optional<std::string>>(read);
    if (url && !is_stored_url(*url))
        return payment_input_error("Адрес должен начинаться с https:// или http://: " + std::string(key));
    return std::move(url);
}

// Absent and null give nothing, which lets the caller choose the default. A value of the wrong
// type or out of range is refused, not clamped.
std::variant<std::optional<std::int64_t>, response> optional_whole(const object &body, std::string_view key,
                                                                   std::int64_t min, std::int64_t max) {
    const auto *value = body.if_contains(key);
    if (!value || value->is_null())
        return std::optional<std::int64_t>{};
    const auto number = whole_number(*value, min, max);
    if (!number)
        return payment_input_error("Неверное поле: " + std::string(key));
    return std::optional<std::int64_t>{*number};
}

// Declares `name` from a reader's result, or returns the reader's refusal from the enclosing
// function. Alternative 0 is the value whatever its type, so it serves plain and optional readers
// alike. It expands to several statements, so it cannot be the unbraced body of an `if`, and its
// plain `return` does not work in a coroutine, which is why the handlers below unpack their form
// by hand.
#define ZEV_FIELD_OR_RETURN(name, read)                                                                      \
    auto name##_read = (read);                                                                               \
    if (auto *name##_refused = std::get_if<response>(&name##_read))                                          \
        return std::move(*name##_refused);                                                                   \
    auto name = std::get<0>(std::move(name##_read))

// The bank form as typed; the token is empty when the owner keeps the stored one.
struct bank_form {
    std::string workspace_id;
    std::string merchant_id;
    std::string account_id;
    std::optional<std::string> token;
    std::optional<std::string> callback_url;
    std::string webhook_public_key_url;
    std::optional<std::string> customer_code;
    std::optional<std::string> source_name;
    // One day. read_bank_form falls back on the same number when the field is absent, so change
    // both together.
    std::int64_t ttl_minutes = 1440;
};

// Works in two passes: first each field given must be well formed, then the required ones must be
// there. A bad defaultTtlMinutes is therefore reported before a missing merchantId. A missing
// token is not refused here, because that depends on whether one is already stored, which
// bank_credentials looks up.
std::variant<bank_form, response> read_bank_form(const object &body) {
    ZEV_FIELD_OR_RETURN(workspace_id, required_payment_text(body, "workspaceId"));
    ZEV_FIELD_OR_RETURN(merchant_id, short_text(body, "merchantId"));
    ZEV_FIELD_OR_RETURN(account_id, short_text(body, "accountId"));
    // The token gets the larger limit, 8192 bytes, since a JWT easily outgrows the 256 of an
    // ordinary field.
    ZEV_FIELD_OR_RETURN(token, short_text(body, "jwtToken", max_secret_bytes));
    ZEV_FIELD_OR_RETURN(callback_url, stored_url(body, "callbackUrl"));
    ZEV_FIELD_OR_RETURN(public_key_url, stored_url(body, "webhookPublicKeyUrl"));
    ZEV_FIELD_OR_RETURN(customer_code, short_text(body, "customerCode"));
    ZEV_FIELD_OR_RETURN(source_name, short_text(body, "sourceName"));
    ZEV_FIELD_OR_RETURN(ttl, optional_whole(body, "defaultTtlMinutes", 1, max_ttl_minutes));
    if (!merchant_id)
        return payment_input_error("Укажите Merchant ID");
    if (!account_id)
        return payment_input_error("Укажите Account ID");
    if (!public_key_url)
        return payment_input_error("Укажите Public key URL");
    // The values are matched to the members by position. Several neighbours have the same type, so
    // reordering the struct would swap them without a compile error.
    return bank_form{workspace_id,
                     *merchant_id,
                     *account_id,
                     std::move(token),
                     std::move(callback_url),
                     *public_key_url,
                     std::move(customer_code),
                     std::move(source_name),
                     ttl.value_or(1440)};
}

struct kassa_form {
    std::string workspace_id;
    std::string public_id;
    // Empty when the owner leaves the stored secret in place; kassa_credentials accepts that only
    // if there is one.
    std::optional<std::string> secret;
    std::string inn;
    std::int64_t taxation_system = 1;
    std::optional<std::int64_t> default_vat;
};

// Checks length and ASCII digits only, not the check digits: any 10 or 12 digits pass, 11 do not.
bool is_inn(std::string_view text) {
    return (text.size() == 10 || text.size() == 12) &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Same two passes as read_bank_form. An absent tax system becomes 1, while an absent VAT stays
// absent and is stored so.
std::variant<kassa_form, response> read_kassa_form(const object &body) {
    ZEV_FIELD_OR_RETURN(workspace_id, required_payment_text(body, "workspaceId"));
    ZEV_FIELD_OR_RETURN(public_id, short_text(body, "publicId"));
    ZEV_FIELD_OR_RETURN(secret, short_text(body, "apiSecret", max_secret_bytes));
    ZEV_FIELD_OR_RETURN(inn, short_text(body, "inn"));
    ZEV_FIELD_OR_RETURN(taxation, optional_whole(body, "taxationSystem", 0, 5));
    ZEV_FIELD_OR_RETURN(vat, optional_whole(body, "defaultVat", 0, 200));
    if (!public_id)
        return payment_input_error("Укажите Public ID");
    // A missing INN and a malformed one get the same message.
    if (!inn || !is_inn(*inn))
        return payment_input_error("ИНН — 10 или 12 цифр");
    return kassa_form{workspace_id, *public_id, std::move(secret), *inn, taxation.value_or(1), vat};
}

// The fake bank and cash register accept anything but the word "fail" in a field (and refuse
// once when a test asked them to).
bool fake_check_refuses(app_context &app, std::initializer_list<const std::optional<std::string> *> fields) {
    bool refuse = false;
    // Reads the test's flag and clears it within one settings update, so it refuses a single
    // request. The flag is used up even if a field holds "fail" and would have been refused
    // anyway.
    app.update_settings(
        [&](runtime_settings &s) { refuse = std::exchange(s.fail_next_credentials_check, false); });
    // Fields come as pointers, so secrets are not copied into the list, and those left out are
    // skipped. The match is exact: "fail" is refused, "failed" passes.
    return refuse || std::any_of(fields.begin(), fields.end(),
                                 [](const auto *field) { return *field && **field == "fail"; });
}

// Saves (`save`) or only tries the bank form.
net::awaitable<response> bank_credentials(request_context &ctx, bool save) {
    // The form is read before the transaction opens, so a malformed body never reaches the
    // database.
    ZEV_READ_JSON_BODY(body);
    auto read = read_bank_form(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto &form = std::get<bank_form>(read);
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // Ownership comes first, so somebody else's request is refused before the module's state
        // or configuration can show in the answer.
        if (auto refused = refuse_unless_owner(tx.db, form.workspace_id, user.id))
            return std::move(*refused);
        const auto state = bank_module_state(tx.db, form.workspace_id);
        // Only these two states stop the owner. A module that has no credentials yet must get
        // through, since this is where it receives them.
        if (state == module_state::not_connected || state == module_state::disabled)
            return module_refusal(bank_module, state);
        auto stored = store::find_bank_config(tx.db, form.workspace_id);
        // The token may be left out only when a configuration exists; the later use of
        // stored->sealed_token depends on this check.
        if (!form.token && !stored)
            return payment_input_error("Укажите токен доступа (JWT)");
        // The check takes pointers to optionals, so the two plain strings are wrapped first. A
        // token kept from before is not tried again: form.token is then empty and is skipped.
        const std::optional<std::string> merchant{form.merchant_id}, account{form.account_id};
        if (fake_check_refuses(app,
                               {&merchant, &account, &form.token, &form.customer_code, &form.source_name}))
            return error_response(http::status::bad_request, "TOCHKA_VALIDATE_FAILED");
        // A try ends here, after the same checks as a save, with nothing written to the store.
        if (!save)
            return json_response(http::status::ok, object{{"ok", true},
                                                          {"workspaceId", form.workspace_id},
                                                          {"message", "Тестовый банк: реквизиты приняты"}});
        const auto now = app.now_ms();
        store::bank_config config;
        config.workspace_id = form.workspace_id;
        config.merchant_id = form.merchant_id;
        config.account_id = form.account_id;
        // A new token is sealed before it is stored; a kept one is carried over still sealed,
        // without being opened.
        config.sealed_token = form.token ? app.secrets.seal(*form.token) : stored->sealed_token;
        // Unlike the token, an optional field left out of the form is not kept: saving without
        // callbackUrl clears the stored one.
        config.callback_url = form.callback_url;
        config.webhook_public_key_url = form.webhook_public_key_url;
        config.customer_code = form.customer_code;
        config.source_name = form.source_name;
        config.ttl_minutes = form.ttl_minutes;
        // The form does not carry the default topic, which has its own route, so it is copied
        // over; otherwise each save would drop it.
        config.default_topic_id = stored ? stored->default_topic_id : std::nullopt;
        // The first save sets both times, later ones move only updated_at: saved at 1000 and again
        // at 5000, the record holds 1000 and 5000.
        config.configured_at = stored ? stored->configured_at : now;
        config.updated_at = now;
        store::save_bank_config(tx.db, config);
        return json_response(http::status::ok, object{{"ok", true},
                                                      {"workspaceId", form.workspace_id},
                                                      {"configuredAt", config.configured_at},
                                                      {"updatedAt", config.updated_at}});
    });
}

// Follows the same steps as bank_credentials, for the cash register. It has no default topic to
// carry over, and a missing secret with nothing stored is answered with an error code instead of a
// field message.
net::awaitable<response> kassa_credentials(request_context &ctx, bool save) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_kassa_form(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto &form = std::get<kassa_form>(read);
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        if (auto refused = refuse_unless_owner(tx.db, form.workspace_id, user.id))
            return std::move(*refused);
        const auto state = kassa_module_state(tx.db, form.workspace_id);
        if (state == module_state::not_connected || state == module_state::disabled)
            return module_refusal(kassa_module, state);
        auto stored = store::find_kassa_config(tx.db, form.workspace_id);
        // After this either the form has a secret or `stored` is set, which the choice between
        // them below relies on.
        if (!form.secret && !stored)
            return error_response(http::status::bad_request, "CLOUDKASSIR_NOT_CONFIGURED");
        const std::optional<std::string> public_id{form.public_id};
        // The INN is not passed, as is_inn has already limited it to digits and it can never be
        // "fail".
        if (fake_check_refuses(app, {&public_id, &form.secret}))
            return error_response(http::status::bad_request, "CLOUDKASSIR_VALIDATE_FAILED");
        if (!save)
            return json_response(http::status::ok, object{{"ok", true},
                                                          {"workspaceId", form.workspace_id},
                                                          {"message", "Тестовая касса: реквизиты приняты"}});
        const auto now = app.now_ms();
        // Filled by position; the last two values are the time of first configuration, kept across
        // saves, and the time of this one.
        store::kassa_config config{form.workspace_id,
                                   form.public_id,
                                   form.secret ? app.secrets.seal(*form.secret) : stored->sealed_secret,
                                   form.inn,
                                   form.taxation_system,
                                   form.default_vat,
                                   stored ? stored->configured_at : now,
                                   now};
        store::save_kassa_config(tx.db, config);
        return json_response(http::status::ok, object{{"ok", true},
                                                      {"workspaceId", form.workspace_id},
                                                      {"configuredAt", config.configured_at},
                                                      {"updatedAt", config.updated_at}});
    });
}

// Sets or clears the topic where shop-order payments go. Only ownership and a stored bank
// configuration are required; the module's state is not looked at.
net::awaitable<response> default_payment_topic(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto workspace_read = required_payment_text(body, "workspaceId");
    if (auto *refused = std::get_if<response>(&workspace_read))
        co_return std::move(*refused);
    const auto workspace_id = std::get<std::string>(std::move(workspace_read));
    const auto *chosen = body.if_contains("defaultSbpTopicId");
    // A wrong type, such as a number, is refused instead of being taken for "no topic", which
    // would silently clear the setting.
    if (chosen && !chosen->is_null() && !chosen->is_string())
        co_return payment_input_error("Неверное поле: defaultSbpTopicId");
    // Stays empty for an absent key, null and "" alike, and each of them clears the stored topic.
    std::optional<std::string> topic_id;
    if (chosen && chosen->is_string() && !chosen->as_string().empty())
        topic_id = std::string(chosen->as_string());
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        if (auto refused = refuse_unless_owner(tx.db, workspace_id, user.id))
            return std::move(*refused);
        // The topic is kept with the bank configuration, so there must be one. This also makes it
        // possible to dereference `config` after the update.
        if (!store::find_bank_config(tx.db, workspace_id))
            return error_response(http::status::conflict, "TOCHKA_NOT_CONFIGURED");
        if (topic_id) {
            // The lookup takes workspace and topic together, so a topic of another workspace is
            // refused like an unknown one, with the same message as a topic that is not a chat.
            const auto topic = store::find_topic(tx.db, workspace_id, *topic_id);
            if (!topic || topic->topic_type != "chat")
                return payment_input_error("Выберите чат-тему этого пространства");
        }
        store::set_bank_default_topic(tx.db, workspace_id, topic_id, app.now_ms());
        // Read again because the answer includes the topic's name, which the request does not
        // carry.
        const auto config = store::find_bank_config(tx.db, workspace_id);
        return json_response(
            http::status::ok,
            object{{"ok", true},
                   {"workspaceId", workspace_id},
                   {"defaultSbpTopicId", config->default_topic_id
                                             ? boost::json::value(*config->default_topic_id)
                                             : boost::json::value(nullptr)},
                   {"defaultSbpTopicName", config->default_topic_name
                                               ? boost::json::value(*config->default_topic_name)
                                               : boost::json::value(nullptr)}});
    });
}

} // namespace

// Routes ask only for a signed-in user; the handlers check ownership themselves, inside the
// transaction. For both modules PUT saves and POST tries, through the same handler with a
// different flag.
void add_integration_credential_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::put, "/api/payments/integrations/tochka/config", access::signed_in,
          [](request_context &ctx) { return bank_credentials(ctx, true); });
    r.add(http::verb::post, "/api/payments/integrations/tochka/test", access::signed_in,
          [](request_context &ctx) { return bank_credentials(ctx, false); });
    r.add(http::verb::patch, "/api/payments/integrations/tochka/default-sbp-topic", access::signed_in,
          default_payment_topic);
    r.add(http::verb::put, "/api/payments/integrations/cloudkassir/config", access::signed_in,
          [](request_context &ctx) { return kassa_credentials(ctx, true); });
    r.add(http::verb::post, "/api/payments/integrations/cloudkassir/test", access::signed_in,
          [](request_context &ctx) { return kassa_credentials(ctx, false); });
}

} // namespace zev::server::api
