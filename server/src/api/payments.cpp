// Payments in topics: the flags behind the composer's slash hints, /pay and /pay-test with
// their cards, and payment links for shop orders. The fake bank settles them (fake_bank.cpp);
// each change redraws the card for everybody in the topic (payment_states.cpp).
#include "store/payments.h"

#include "api/fake_bank.h"
#include "api/payment_access.h"
#include "api/payment_records.h"
#include "api/payment_requests.h"
#include "api/payment_states.h"
#include "api/routes.h"
#include "api/topic_relays.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/integrations.h"
#include "store/topic_messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zev::server::api {
namespace {

using boost::json::object;
using standins::bank_decision;

// One day, for workspaces without a bank configuration, where /pay-test can still post a card.
constexpr std::int64_t default_ttl_minutes = 1440;

response permission_required() {
    return error_response(http::status::forbidden, "PAYMENT_PERMISSION_REQUIRED");
}

// The fake bank refuses the next QR when a test asked it to.
bool bank_refuses_next_create(app_context &app) {
    // Read and cleared in one settings update, so a flag set once refuses one creation. Callers
    // ask this after all their other checks, so a request refused for another reason does not use
    // the flag up.
    bool refuse = false;
    app.update_settings(
        [&](runtime_settings &s) { refuse = std::exchange(s.fail_next_payment_create, false); });
    return refuse;
}

// A UUID without its four dashes leaves 32 hex digits; upper-cased and prefixed, the id is 34
// characters long.
std::string new_qrc_id() {
    auto id = auth::random_uuid_v4();
    std::erase(id, '-');
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "AD" + id;
}

// A new payment whose card is posted in `topic_id` in the caller's name. The caller's checks
// are done; `payment` comes with its amount, purpose, contact and status set.
object post_payment(app_context &app, store::write_transaction &tx, store::topic_payment payment) {
    // One clock reading serves created_at, paid_at and expires_at, so a payment that starts out
    // paid has equal creation and payment times.
    const auto now = app.now_ms();
    payment.id = auth::random_uuid_v4();
    payment.qrc_id = new_qrc_id();
    payment.created_at = now;
    if (payment.status == "paid")
        payment.paid_at = now;
    const auto config = store::find_bank_config(tx.db, payment.workspace_id);
    // Minutes to milliseconds: the default 1440 gives 86,400,000. The expiry is fixed at this
    // moment, so a later change of the bank's setting leaves existing payments as they are.
    payment.expires_at = now + (config ? config->ttl_minutes : default_ttl_minutes) * 60'000;
    const auto meta = payment_meta(app, tx.db, payment);
    // The card goes out before the payment row is written because the row stores the card's
    // message id. The envelope is built from the object in memory and needs no row.
    const auto card = post_service_topic_message(app, tx, payment.workspace_id, payment.topic_id,
                                                 payment.created_by, payment_envelope(meta));
    payment.message_id = card.id;
    store::insert_topic_payment(tx.db, payment);
    record_payment_event(app,
                         object{{"kind", "payment"}, {"payment_id", payment.id}, {"status", payment.status}});
    // A payment born paid never passes through change_payment_status, so its event and receipt are
    // taken care of here. This comes after the insert, so the receipt refers to a payment that is
    // already stored.
    if (payment.status == "paid")
        queue_automatic_receipt(app, tx, payment);
    return payment_answer(meta, payment);
}

// Tells the composer which commands to offer in this topic. The flags are hints: create_payment
// checks permission, test mode and bank state again in its own write, as they may have changed by
// then. A missing query parameter is passed on as empty text and left to the topic check.
net::awaitable<response> slash_hints(request_context &ctx) {
    const auto workspace_id = ctx.query("workspaceId").value_or("");
    const auto topic_id = ctx.query("topicId").value_or("");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.read([&](store::connection &db) -> response {
        ZEV_ACCESS_OR_RETURN(place, payment_topic(db, workspace_id, topic_id, user.id));
        return json_response(
            http::status::ok,
            object{{"canCreatePayment", may_create_payments(db, place)},
                   {"tochkaReady", bank_module_state(db, workspace_id) == module_state::ready},
                   {"cloudKassirReady", kassa_module_state(db, workspace_id) == module_state::ready},
                   {"paymentsTestMode", app.settings().payments_test_mode}});
    });
}

// /pay: a pending payment through the bank; /pay-test: one paid at once, without the bank.
net::awaitable<response> create_payment(request_context &ctx, bool is_test) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_payment_request(body);
    // The reader returns either the parsed request or a finished refusal, so bad input is answered
    // before a write transaction is opened.
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto &request = std::get<payment_request>(read);
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // Access to the topic comes first, then the right to create payments, then the module or
        // test-mode state, so somebody without access learns nothing about how the workspace is
        // set up.
        ZEV_ACCESS_OR_RETURN(place, payment_topic(tx.db, request.workspace_id, request.topic_id, user.id));
        if (!may_create_payments(tx.db, place))
            return permission_required();
        if (is_test) {
            if (!app.settings().payments_test_mode)
                return error_response(http::status::forbidden, "PAYMENT_TEST_MODE_DISABLED");
        } else {
            // A test payment skips this branch: it needs neither a ready bank module nor the
            // bank's consent, and it leaves the refusal flag for the next real one.
            if (const auto state = bank_module_state(tx.db, request.workspace_id);
                state != module_state::ready)
                return module_refusal(bank_module, state);
            if (bank_refuses_next_create(app))
                return error_response(http::status::bad_gateway, "TOCHKA_CREATE_FAILED");
        }
        store::topic_payment payment;
        payment.workspace_id = request.workspace_id;
        payment.topic_id = request.topic_id;
        // Roubles to kopecks: 1500 becomes 150000.
        payment.amount_minor = request.amount_rub * 100;
        payment.purpose = request.purpose;
        // The status decides the rest: "paid" makes post_payment set paid_at and try for a
        // receipt, while "pending" waits for the fake bank or the clock.
        payment.status = is_test ? "paid" : "pending";
        payment.created_by = user.id;
        payment.customer_email = request.contact.email;
        payment.customer_phone = request.contact.phone;
        payment.test_mode = is_test;
        return json_response(http::status::ok,
                             object{{"payment", post_payment(app, tx, std::move(payment))}});
    });
}

// The order message in its topic, with its envelope, when it is one.
struct order_message {
    store::shop_order order;
    store::topic_message message;
    boost::json::object envelope;
};

std::optional<order_message> find_order_message(store::connection &db, std::string_view workspace_id,
                                                std::string_view topic_id, std::string_view message_id) {
    // The order is looked up by the id of its message, so one id finds both. An order from another
    // workspace or topic is treated like one that does not exist, which keeps a caller from
    // reaching it through a topic they may use.
    auto order = store::find_shop_order(db, message_id);
    if (!order || order->workspace_id != workspace_id || order->topic_id != topic_id)
        return std::nullopt;
    auto message = store::find_topic_message(db, topic_id, message_id);
    if (!message || message->deleted)
        return std::nullopt;
    boost::system::error_code ec;
    // The error-code form does not throw on text that is not JSON. The body must be an object,
    // because the caller adds the offer to it as a key.
    auto parsed = boost::json::parse(message->body, ec);
    if (ec || !parsed.is_object())
        return std::nullopt;
    return order_message{std::move(*order), std::move(*message), std::move(parsed.as_object())};
}

// Creates a payment for a shop order and writes its link into the order message. Two topics are
// involved: access and permission are checked in the order's topic, while the payment card is
// posted in the bank's default topic. The amount and purpose come from the request; the order
// supplies the currency check and the customer's contact.
net::awaitable<response> order_payment_link(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto ids = std::array<std::variant<std::string, response>, 3>{required_payment_text(body, "workspaceId"),
                                                                  required_payment_text(body, "orderTopicId"),
                                                                  required_payment_text(body, "messageId")};
    // All three keys have been read by now; the first refusal in the order workspaceId,
    // orderTopicId, messageId is the one the client sees.
    for (auto &id : ids) {
        if (auto *refused = std::get_if<response>(&id))
            co_return std::move(*refused);
    }
    const auto &workspace_id = std::get<std::string>(ids[0]);
    const auto &topic_id = std::get<std::string>(ids[1]);
    const auto &message_id = std::get<std::string>(ids[2]);
    auto amount = read_amount_rub(body);
    if (auto *refused = std::get_if<response>(&amount))
        co_return std::move(*refused);
    auto purpose = read_purpose(body, "purpose");
    if (auto *refused = std::get_if<response>(&purpose))
        co_return std::move(*refused);
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_ACCESS_OR_RETURN(place, payment_topic(tx.db, workspace_id, topic_id, user.id));
        if (!may_create_payments(tx.db, place))
            return permission_required();
        auto found = find_order_message(tx.db, workspace_id, topic_id, message_id);
        if (!found)
            return error_response(http::status::bad_request, "WOO_ORDER_MESSAGE_INVALID");
        // The amount is given in roubles and kept in kopecks, so an order in another currency
        // cannot be paid this way.
        if (found->order.currency != "RUB")
            return error_response(http::status::conflict, "WOO_ORDER_UNSUPPORTED_CURRENCY");
        if (const auto state = bank_module_state(tx.db, workspace_id); state != module_state::ready)
            return module_refusal(bank_module, state);
        const auto config = store::find_bank_config(tx.db, workspace_id);
        if (!config->default_topic_id)
            return error_response(http::status::conflict, "DEFAULT_SBP_TOPIC_NOT_SET");
        if (bank_refuses_next_create(app))
            return error_response(http::status::bad_gateway, "TOCHKA_CREATE_FAILED");
        store::topic_payment payment;
        payment.workspace_id = workspace_id;
        payment.topic_id = *config->default_topic_id;
        payment.amount_minor = std::get<std::int64_t>(amount) * 100;
        payment.purpose = std::get<std::string>(purpose);
        payment.created_by = user.id;
        // Ties the payment to the order through its message id, the same id the order is found by.
        payment.order_message_id = message_id;
        // The shop's customer gets the receipt once it is paid.
        payment.customer_email = found->order.billing_email;
        // An e-mail wins over a phone, which keeps to the rule that a payment carries at most one
        // contact. With neither, no automatic receipt is queued.
        if (!payment.customer_email)
            payment.customer_phone = found->order.billing_phone;
        auto answer = post_payment(app, tx, std::move(payment));
        // The two fields are copied before the answer is moved into the response below. at()
        // throws when a key is absent, so payment_answer must keep providing both.
        object offer{{"payment_id", answer.at("payment_id")}, {"nspk_link", answer.at("nspk_link")}};
        // The rest of the envelope stays as parsed. A further call for the same order puts its new
        // link in place of the old one in the message.
        found->envelope["sbp_offer"] = offer;
        rewrite_service_topic_message(app, tx, std::move(found->message),
                                      boost::json::serialize(found->envelope));
        return json_response(http::status::ok,
                             object{{"payment", std::move(answer)}, {"sbp_offer", std::move(offer)}});
    });
}

// A topic payment as the fake bank sees it; a waiting one past its time expires first.
std::optional<store::topic_payment> settled_topic_payment(app_context &app, store::write_transaction &tx,
                                                          std::string_view id) {
    auto payment = store::find_topic_payment(tx.db, id);
    // Covers the gap between two ticks of the payment clock, so the bank page never treats an
    // overdue payment as payable. The boundary matches the clock's: a payment is expired at
    // exactly expires_at. The status change also updates this object, so the caller gets "expired"
    // back.
    if (payment && payment->status == "pending" && app.now_ms() >= payment->expires_at)
        change_payment_status(app, tx, *payment, "expired");
    return payment;
}

// Lets the fake bank find and settle topic payments without knowing how they are stored. Both
// callbacks run in the bank's write transaction and keep a reference to app, which must outlive
// them.
standins::bank_payment_kind topic_payments(app_context &app) {
    return {
        .find = [&app](store::write_transaction &tx,
                       std::string_view id) -> std::optional<standins::bank_payment_view> {
            // Even a look-up may write, since it can expire the payment; that is why it takes a
            // write transaction.
            const auto payment = settled_topic_payment(app, tx, id);
            if (!payment)
                return std::nullopt;
            return standins::bank_payment_view{payment->id, payment->amount_minor, payment->purpose,
                                               payment->status};
        },
        .decide =
            [&app](store::write_transaction &tx, std::string_view id, bank_decision decision) {
                auto payment = settled_topic_payment(app, tx, id);
                // The first decision stands: paying twice, or declining after paying, finds a
                // payment that is no longer pending and returns false, as does an unknown id or
                // one that has just expired.
                if (!payment || payment->status != "pending")
                    return false;
                // Any decision other than pay or decline ends as "expired".
                change_payment_status(app, tx, *payment,
                                      decision == bank_decision::pay       ? "paid"
                                      : decision == bank_decision::decline ? "failed"
                                                                           : "expired");
                return true;
            },
    };
}

// The fake bank's next answers: {fail_create} refuses the next QR, {validate_fail} the next
// credentials it checks.
net::awaitable<response> next_bank_answers(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"fail_create", "validate_fail"}))
        co_return std::move(*refused);
    // Both keys are checked before either is applied, so a request with one bad value changes
    // nothing, and as_bool below cannot throw.
    for (const auto *key : {"fail_create", "validate_fail"}) {
        if (const auto *v = body.if_contains(key); v && !v->is_bool())
            co_return invalid_input(key);
    }
    // A key left out keeps its flag as it was; an explicit false clears one set earlier.
    ctx.app.update_settings([&](runtime_settings &s) {
        if (const auto *v = body.if_contains("fail_create"))
            s.fail_next_payment_create = v->as_bool();
        if (const auto *v = body.if_contains("validate_fail"))
            s.fail_next_credentials_check = v->as_bool();
    });
    co_return ok_response();
}

} // namespace

// Registers the payment routes and the parts they depend on. Call it once for an app: each call
// adds another bank payment kind and starts another clock.
void add_payment_routes(app_context &app) {
    app.bank_payment_kinds.push_back(topic_payments(app));
    auto &r = app.routes;
    r.add(http::verb::get, "/api/payments/slash-hints", access::signed_in, slash_hints);
    // Both creation routes share one handler and differ in the flag alone. The lambda captures
    // nothing and just returns the handler's coroutine, so nothing in it has to outlive the call.
    r.add(http::verb::post, "/api/payments/create", access::signed_in,
          [](request_context &ctx) { return create_payment(ctx, false); });
    r.add(http::verb::post, "/api/payments/create-test", access::signed_in,
          [](request_context &ctx) { return create_payment(ctx, true); });
    r.add(http::verb::post, "/api/payments/woocommerce-order/sbp", access::signed_in, order_payment_link);
    r.add(http::verb::post, "/__test/payments/next", access::test_mode, next_bank_answers);
    add_payment_permission_routes(app);
    add_integration_module_routes(app);
    add_integration_credential_routes(app);
    add_fiscal_receipt_routes(app);
    add_webhook_binding_routes(app);
    add_webhook_receiver_routes(app);
    add_order_outreach_routes(app);
    // Reads the journal at the time of each request, so the test log shows the events recorded up
    // to then.
    app.test_logs.emplace("payments", [&app] { return app.journal.entries("payments"); });
    start_payment_clock(app);
}

} // namespace zev::server::api
