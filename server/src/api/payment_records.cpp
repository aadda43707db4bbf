/*
 * Builds the JSON for payments, receipts and modules from store rows, and the text of a payment's
 * card message. payment_meta is the common base: payment_envelope wraps that object for the card
 * and payment_answer adds the card's place to it, so card and answer carry the same payment
 * fields. Nothing is stored here; the callers write or send what they get back.
 */
#include "api/payment_records.h"

#include "api/fake_bank.h"
#include "app/app_context.h"
#include "store/users.h"

namespace zev::server::api {

using boost::json::object;

object payment_meta(app_context &app, store::connection &db, const store::topic_payment &payment) {
    object meta{
        {"payment_id", payment.id},
        {"qrc_id", payment.qrc_id},
        {"nspk_link", fake_bank_link(app, payment.id)},
        {"amount_minor", payment.amount_minor},
        {"currency", "RUB"},
        {"purpose", payment.purpose},
        {"status", payment.status},
        {"expires_at", payment.expires_at},
        {"paid_at", payment.paid_at ? boost::json::value(*payment.paid_at) : boost::json::value(nullptr)}};
    // When the creator is not found the key is left out, whereas paid_at is present from the start
    // and null until there is a time.
    if (const auto creator = store::find_user_by_id(db, payment.created_by))
        meta["created_by_username"] = creator->username;
    // The contact keys appear only if the payment came from an order message, the order is found
    // and it holds that contact.
    if (payment.order_message_id) {
        if (const auto order = store::find_shop_order(db, *payment.order_message_id)) {
            if (order->billing_email)
                meta["woo_billing_email"] = *order->billing_email;
            if (order->billing_phone)
                meta["woo_billing_phone"] = *order->billing_phone;
        }
    }
    return meta;
}

std::string payment_envelope(const object &meta) {
    // Keys in the envelope's own order, as the client writes envelopes.
    object envelope;
    // boost::json::object keeps insertion order, so the order of these assignments is the order in
    // the serialized text.
    envelope["content_type"] = "payment";
    envelope["body"] = "";
    envelope["reply_to"] = nullptr;
    envelope["attachments"] = boost::json::array{};
    envelope["meta"] = meta;
    return boost::json::serialize(envelope);
}

// `meta` is taken by value, so the object a caller passes without moving stays free of the added
// keys.
object payment_answer(object meta, const store::topic_payment &payment) {
    meta["message_id"] = payment.message_id;
    meta["workspace_id"] = payment.workspace_id;
    meta["topic_id"] = payment.topic_id;
    return meta;
}

std::string fake_receipt_link(const app_context &app, std::string_view receipt_id) {
    return "https://127.0.0.1:" + std::to_string(app.bound_tls_port()) + "/__fake/receipts/" +
           std::string(receipt_id);
}

object receipt_json(const app_context &app, const store::fiscal_receipt &receipt) {
    object out{{"id", receipt.id}, {"status", receipt.status}, {"updatedAt", receipt.updated_at}};
    // Before that status the key is absent rather than null.
    if (receipt.status == "processed")
        out["receiptUrl"] = fake_receipt_link(app, receipt.id);
    return out;
}

object module_json(const store::payment_module &module) {
    return object{{"workspace_id", module.workspace_id},
                  {"workspace_name", module.workspace_name},
                  {"status", module.status}};
}

} // namespace zev::server::api
