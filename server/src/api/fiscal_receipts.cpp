// Fiscal receipts through the fake cash register: /check, /check-test and the receipt form of
// a paid card queue one; the register processes it after a few seconds (payment_states.cpp)
// and publishes a page for it. The card asks for its payment's receipt until it is processed.
#include "api/payment_access.h"
#include "api/payment_records.h"
#include "api/payment_requests.h"
#include "api/payment_rules.h"
#include "api/payment_states.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "standins/fake_oauth_page.h"
#include "store/payments.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// A checked receipt order. Without payment_id the receipt stands alone, tied only to the topic;
// contact holds an e-mail, a phone or both once read_receipt_request has succeeded.
struct receipt_request {
    std::string workspace_id;
    std::string topic_id;
    std::optional<std::string> payment_id;
    std::int64_t amount_minor = 0;
    std::string item_label;
    customer_contact contact;
    bool test_mode = false;
};

// Checks only the form of the body and stops at the first bad field, whose answer is returned.
// Whatever needs the database, such as access or the payment's status, is left to create_receipt.
std::variant<receipt_request, response> read_receipt_request(const object &body) {
    receipt_request request;
    // Each key is paired with the member it fills, so both ids go through the same check,
    // workspaceId first.
    for (auto [key, out] :
         {std::pair{"workspaceId", &request.workspace_id}, std::pair{"topicId", &request.topic_id}}) {
        auto id = required_payment_text(body, key);
        if (auto *refused = std::get_if<response>(&id))
            return std::move(*refused);
        *out = std::get<std::string>(std::move(id));
    }
    auto payment = optional_payment_text(body, "sbpPaymentId");
    if (auto *refused = std::get_if<response>(&payment))
        return std::move(*refused);
    request.payment_id = std::get<std::optional<std::string>>(std::move(payment));
    // The amount is in hundredths of a rouble, so the least value, 1, means 0.01 ₽. A missing
    // amount gets the same answer as one out of range.
    const auto *amount = body.if_contains("amountMinor");
    const auto minor = amount ? whole_number(*amount, 1, max_receipt_minor) : std::nullopt;
    if (!minor)
        return payment_input_error("Сумма чека — от 0,01 до 1 000 000 ₽");
    request.amount_minor = *minor;
    auto label = read_purpose(body, "itemLabel");
    if (auto *refused = std::get_if<response>(&label))
        return std::move(*refused);
    request.item_label = std::get<std::string>(std::move(label));
    auto contact = read_customer_contact(body);
    if (auto *refused = std::get_if<response>(&contact))
        return std::move(*refused);
    request.contact = std::get<customer_contact>(std::move(contact));
    if (request.contact.empty())
        return payment_input_error("Укажите email или телефон покупателя");
    const auto *test = body.if_contains("testMode");
    // Absent and null both mean false; any other type, such as 1 or "true", is refused rather than
    // converted.
    if (test && !test->is_null() && !test->is_bool())
        return payment_input_error("Неверное поле: testMode");
    request.test_mode = test && test->is_bool() && test->as_bool();
    return request;
}

// All checks and the queueing share one write transaction, so the receipt is queued against the
// same state that was checked. The checks run from access to the topic, through permission and
// settings, to the payment itself, and the first failure decides the answer.
net::awaitable<response> create_receipt(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_receipt_request(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto &request = std::get<receipt_request>(read);
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_ACCESS_OR_RETURN(place, payment_topic(tx.db, request.workspace_id, request.topic_id, user.id));
        if (!may_create_payments(tx.db, place))
            return error_response(http::status::forbidden, "PAYMENT_PERMISSION_REQUIRED");
        // A test receipt needs the server's test mode switched on; an ordinary one passes whatever
        // the setting.
        if (request.test_mode && !app.settings().payments_test_mode)
            return error_response(http::status::forbidden, "PAYMENT_TEST_MODE_DISABLED");
        // Only a ready register will do here, whereas saving its credentials is turned down only
        // when the module is not connected or disabled.
        if (const auto state = kassa_module_state(tx.db, request.workspace_id); state != module_state::ready)
            return module_refusal(kassa_module, state);
        if (request.payment_id) {
            // Only a paid payment of this very topic: a card cannot fiscalise another's money.
            const auto payment = store::find_topic_payment(tx.db, *request.payment_id);
            // An unknown payment, one of another topic and an unpaid one get the same answer, so
            // the caller cannot tell which it was.
            if (!payment || payment->workspace_id != request.workspace_id ||
                payment->topic_id != request.topic_id || payment->status != "paid")
                return payment_not_found_response();
            // A payment has at most one receipt, and a second request for it gets 409. A request
            // without payment_id skips this check, so repeating it queues another receipt.
            if (store::receipt_of_payment(tx.db, payment->id))
                return error_response(http::status::conflict, "FISCAL_RECEIPT_ALREADY_EXISTS");
        }
        store::fiscal_receipt receipt;
        receipt.workspace_id = request.workspace_id;
        receipt.topic_id = request.topic_id;
        receipt.payment_id = request.payment_id;
        receipt.amount_minor = request.amount_minor;
        receipt.item_label = request.item_label;
        receipt.customer_email = request.contact.email;
        receipt.customer_phone = request.contact.phone;
        receipt.test_mode = request.test_mode;
        // The receipt is moved away here; the answer must be built from the returned record.
        const auto queued = queue_fiscal_receipt(app, tx, std::move(receipt));
        return json_response(http::status::ok, object{{"receipt", receipt_json(app, queued)}});
    });
}

// Finds the payment first and then checks the caller's access to the topic recorded on it, since
// the request names only the payment. A missing paymentId is looked up as an empty id.
net::awaitable<response> receipt_of_payment(request_context &ctx) {
    const auto payment_id = ctx.query("paymentId").value_or("");
    const auto &user = ctx.user();
    const auto &app = ctx.app;
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        const auto payment = store::find_topic_payment(db, payment_id);
        // Somebody who does not see the payment's topic learns nothing of it, not even that it exists.
        if (!payment || !std::holds_alternative<topic_place>(
                            topic_place_of(db, payment->workspace_id, payment->topic_id, user.id)))
            return payment_not_found_response();
        // A visible payment without a receipt is not an error: the answer is 200 with "receipt"
        // null, distinct from the 404 above.
        const auto receipt = store::receipt_of_payment(db, payment->id);
        return json_response(http::status::ok,
                             object{{"receipt", receipt ? boost::json::value(receipt_json(app, *receipt))
                                                        : boost::json::value(nullptr)}});
    });
}

// The cash register's page of a receipt, as a buyer opens it from the link: plain text, no
// script, nothing of the data as markup.
net::awaitable<response> receipt_page(request_context &ctx) {
    const auto &id = ctx.params.at("receipt_id");
    // The record is copied out of the read, and the page is built after the database call has
    // ended.
    const auto receipt =
        ctx.app.db.read([&](store::connection &db) { return store::find_fiscal_receipt(db, id); });
    // A receipt not yet processed gives the same 404 page as an unknown id, so the link starts
    // working only once the register is done.
    if (!receipt || receipt->status != "processed")
        co_return stand_in_page_response(http::status::not_found,
                                         standins::stand_in_page("Чек не найден", "<h1>Чек не найден</h1>\n"),
                                         ctx.req.version());
    using standins::html_escape;
    // The page is assembled as raw HTML. Stored values such as the label typed by a member go
    // through html_escape; a field added here must do the same or it would be read as markup.
    std::string body = "<h1>Кассовый чек</h1>\n<p class=\"note\">Тестовая касса локального сервиса.</p>\n";
    if (receipt->test_mode)
        body += "<p><strong>Тестовый чек</strong></p>\n";
    body += "<p>" + html_escape(receipt->item_label) + "</p>\n";
    body += "<p><strong>" + html_escape(russian_amount(receipt->amount_minor)) + " ₽</strong></p>\n";
    // The e-mail is shown when there is one, otherwise the phone, never both.
    body += "<p>Покупатель: " +
            html_escape(receipt->customer_email.value_or(receipt->customer_phone.value_or(""))) + "</p>\n";
    body += "<p>Номер: " + html_escape(receipt->id) + "</p>\n";
    co_return stand_in_page_response(http::status::ok, standins::stand_in_page("Кассовый чек", body),
                                     ctx.req.version());
}

// Lets a test move a receipt by hand: `process` true marks it processed at once, false puts it on
// hold. Only processing records a payment event.
net::awaitable<response> drive_receipt(request_context &ctx, bool process) {
    const auto &id = ctx.params.at("receipt_id");
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        const auto receipt = store::find_fiscal_receipt(tx.db, id);
        if (!receipt)
            return error_response(http::status::not_found, "FISCAL_RECEIPT_NOT_FOUND");
        if (process) {
            store::set_fiscal_receipt_processed(tx.db, id, app.now_ms());
            record_payment_event(app,
                                 object{{"kind", "receipt"}, {"receipt_id", id}, {"status", "processed"}});
        } else {
            store::set_fiscal_receipt_held(tx.db, id, true, app.now_ms());
        }
        // Read again so that the answer shows the new state and not the copy taken before the
        // change. The row was found earlier in this same transaction, so the result can be
        // dereferenced.
        return json_response(
            http::status::ok,
            object{{"ok", true}, {"receipt", receipt_json(app, *store::find_fiscal_receipt(tx.db, id))}});
    });
}

} // namespace

void add_fiscal_receipt_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::post, "/api/payments/fiscal-receipt/create", access::signed_in, create_receipt);
    r.add(http::verb::get, "/api/payments/fiscal-receipt/by-payment", access::signed_in, receipt_of_payment);
    r.add(http::verb::get, "/__fake/receipts/:receipt_id", access::loopback, receipt_page);
    // A route handler takes only the context, so small lambdas fix the flag and both routes share
    // drive_receipt.
    r.add(http::verb::post, "/__test/receipts/:receipt_id/process", access::test_mode,
          [](request_context &ctx) { return drive_receipt(ctx, true); });
    r.add(http::verb::post, "/__test/receipts/:receipt_id/hold", access::test_mode,
          [](request_context &ctx) { return drive_receipt(ctx, false); });
}

} // namespace zev::server::api
