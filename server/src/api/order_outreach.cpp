// The e-mail to a shop's customer whom nobody reached by phone ("Не дозвонились"): a draft to
// edit, then the mail through the relay (the dev mailbox here). The address is the one the
// shop sent with the order, never one from the client; the order card learns of the mail
// through its envelope.
#include "api/payment_access.h"
#include "api/payment_requests.h"
#include "api/routes.h"
#include "api/topic_relays.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/integrations.h"
#include "store/topic_messages.h"

#include <array>

namespace zev::server::api {
namespace {

using boost::json::object;

// Both limits count code points rather than bytes: 200 Cyrillic letters take 400 bytes in UTF-8
// and still fit a subject.
constexpr std::size_t max_subject_code_points = 200;
constexpr std::size_t max_text_code_points = 10'000;

// Filled by order_of once the three parts are known to belong together. `envelope` is the parsed
// body of `message`, so a change to it reaches the topic only when it is serialized and written
// back, as send does.
struct order_place {
    store::shop_order order;
    store::topic_message message;
    object envelope;
};

// The order message the body names, in a topic the caller sees; or the refusal.
std::variant<order_place, response> order_of(store::connection &db, const object &body,
                                             std::string_view user_id) {
    std::array<std::string, 3> ids;
    // The order of the keys fixes what the code below finds in ids[0], ids[1] and ids[2]:
    // workspace, topic, message.
    constexpr std::array<const char *, 3> keys{"workspaceId", "topicId", "messageId"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto *value = body.if_contains(keys[i]);
        if (!value || !value->is_string())
            return error_response(http::status::bad_request, "INVALID_INPUT");
        ids[i] = std::string(value->as_string());
    }
    // Access to the topic is settled before the order or the message is looked up, so a refused
    // caller learns nothing about whether the message id exists.
    const auto place = topic_place_of(db, ids[0], ids[1], user_id);
    if (const auto *refusal = std::get_if<topic_refusal>(&place))
        return topic_refusal_response(*refusal);
    auto order = store::find_shop_order(db, ids[2]);
    auto message = store::find_topic_message(db, ids[1], ids[2]);
    boost::system::error_code ec;
    // With an error code passed in, parse reports broken JSON through `ec` and does not throw.
    // Without a message nothing is parsed and `ec` stays clear, which is why the check below tests
    // `message` as well.
    auto envelope = message ? boost::json::parse(message->body, ec) : boost::json::value();
    // The order is found by message id alone, so its topic has to be compared with the one the
    // access check covered. All of these mismatches share one answer.
    if (!order || order->topic_id != ids[1] || !message || message->deleted || ec || !envelope.is_object())
        return error_response(http::status::bad_request, "WOO_ORDER_MESSAGE_INVALID");
    return order_place{std::move(*order), std::move(*message), std::move(envelope.as_object())};
}

// Only a suggestion: send takes subject and text from its own request body and does not compare
// them with this draft.
std::string draft_text(const store::shop_order &order) {
    return "Здравствуйте!\n\nМы не смогли дозвониться до вас по заказу №" + order.wc_order_id +
           ". Ответьте, пожалуйста, на это письмо или перезвоните нам, когда вам будет удобно.\n\nСпасибо!";
}

// The text a field carries: trimmed, 1 to `max` characters; nothing otherwise.
std::optional<std::string> mail_part(const object &body, std::string_view key, std::size_t max) {
    auto read = optional_payment_text(body, key);
    // A refusal from the reader, a missing field and a blank one all end as nullopt here; the
    // reader's own message is dropped and send answers a bare INVALID_INPUT.
    auto *text = std::get_if<std::optional<std::string>>(&read);
    if (!text || !*text)
        return std::nullopt;
    std::size_t characters = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Заказ" is 10 bytes, 5
    // lead and 5 continuation, so it counts as 5.
    for (const char c : **text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters <= max ? *text : std::nullopt;
}

net::awaitable<response> draft(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_ACCESS_OR_RETURN(found, order_of(db, body, user.id));
        if (!found.order.billing_email)
            return error_response(http::status::conflict, "NO_CUSTOMER_EMAIL");
        object answer{{"to", *found.order.billing_email},
                      {"subject", "Заказ №" + found.order.wc_order_id},
                      {"text", draft_text(found.order)}};
        // send leaves this record in the envelope. Passing it along shows the caller when and
        // where a mail has already gone before another is written.
        if (const auto *sent = found.envelope.if_contains("outreach_email"); sent && sent->is_object())
            answer["outreach_email"] = *sent;
        return json_response(http::status::ok, std::move(answer));
    });
}

net::awaitable<response> send(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto subject = mail_part(body, "subject", max_subject_code_points);
    const auto text = mail_part(body, "text", max_text_code_points);
    if (!subject || !text)
        co_return error_response(http::status::bad_request, "INVALID_INPUT");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_ACCESS_OR_RETURN(found, order_of(tx.db, body, user.id));
        if (!found.order.billing_email)
            return error_response(http::status::conflict, "NO_CUSTOMER_EMAIL");
        // The relay mode is judged before the envelope is touched, so a refused send leaves no
        // outreach record on the card.
        switch (app.settings().mail_relay) {
        case mail_relay_mode::not_configured:
            return error_response(http::status::service_unavailable, "FENNOX_SEND_MAIL_NOT_CONFIGURED");
        case mail_relay_mode::fail:
            return error_response(http::status::bad_gateway, "EMAIL_SEND_FAILED");
        case mail_relay_mode::ok:
            break;
        }
        // One reading of the clock serves both the record and the mail, so their times agree.
        const auto now = app.now_ms();
        const auto &to = *found.order.billing_email;
        object sent{{"kind", "missed_call"}, {"sent_at", iso_time(now)}, {"to", to}};
        // The key holds a single record: a later send replaces that of an earlier one.
        found.envelope["outreach_email"] = sent;
        rewrite_service_topic_message(app, tx, std::move(found.message),
                                      boost::json::serialize(found.envelope));
        // Handed over through after_commit, so the mail does not go out ahead of the record it
        // belongs to. It is built here and captured by value because `found` and `to` are gone
        // once this lambda returns.
        tx.after_commit([&app, mail = standins::mail{auth::random_uuid_v4(), to, *subject, *text, {}, now}] {
            app.mail.send(mail);
        });
        return json_response(http::status::ok, object{{"outreach_email", std::move(sent)}});
    });
}

} // namespace

// The routes ask only for a signed-in user; whether that user may see the topic is decided in
// order_of.
void add_order_outreach_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::post, "/api/integrations/woocommerce/order-message/outreach-email/draft",
          access::signed_in, draft);
    r.add(http::verb::post, "/api/integrations/woocommerce/order-message/outreach-email", access::signed_in,
          send);
}

} // namespace zev::server::api
