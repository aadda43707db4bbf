/*
 * Moves payments and receipts from one status to the next and keeps the topic card, the event
 * journal and the receipt queue in step. A background coroutine wakes every tick, looks up what is
 * due and settles each item in a write of its own. A status change stores the new status, redraws
 * the card, records the event and, for a paid payment, may queue a receipt, which a later tick
 * marks processed. Due times are compared with the app's own clock; the timer only sets the pace.
 */
#include "api/payment_states.h"

#include "api/payment_access.h"
#include "api/payment_records.h"
#include "api/topic_relays.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "store/topic_messages.h"

#include <chrono>
#include <iostream>

namespace zev::server::api {
namespace {

using boost::json::object;

// A receipt due 3000 ms after queueing is therefore normally picked up within about a quarter of a
// second of that time.
constexpr auto clock_tick = std::chrono::milliseconds(250);
constexpr int clock_batch = 50;

void expire_due_payments(app_context &app) {
    const auto now = app.now_ms();
    // The ids come from a read that is over before the writes start, so each payment is loaded and
    // checked again inside its own write.
    const auto due = app.db.read(
        [&](store::connection &db) { return store::expired_pending_payments(db, now, clock_batch); });
    for (const auto &id : due) {
        app.db.write([&](store::write_transaction &tx) {
            auto payment = store::find_topic_payment(tx.db, id);
            // Settled meanwhile by the bank page: its decision stands.
            if (payment && payment->status == "pending" && payment->expires_at <= app.now_ms())
                change_payment_status(app, tx, *payment, "expired");
        });
    }
}

void process_due_receipts(app_context &app) {
    const auto now = app.now_ms();
    const auto due =
        app.db.read([&](store::connection &db) { return store::due_fiscal_receipts(db, now, clock_batch); });
    for (const auto &id : due) {
        app.db.write([&](store::write_transaction &tx) {
            const auto receipt = store::find_fiscal_receipt(tx.db, id);
            // Checked again for the same reason as a payment. A held receipt stays queued and is
            // left alone here.
            if (!receipt || receipt->status != "queued" || receipt->held)
                return;
            store::set_fiscal_receipt_processed(tx.db, id, app.now_ms());
            record_payment_event(app,
                                 object{{"kind", "receipt"}, {"receipt_id", id}, {"status", "processed"}});
        });
    }
}

net::awaitable<void> run_payment_clock(app_context &app) {
    net::steady_timer timer(co_await net::this_coro::executor);
    for (;;) {
        timer.expires_after(clock_tick);
        const auto [ec] = co_await timer.async_wait(net::as_tuple(net::use_awaitable));
        // as_tuple hands a cancelled wait back as an error code instead of throwing, and that ends
        // the loop quietly.
        if (ec)
            co_return;
        // A failed round (a busy disk) is tried again at the next tick, never the end of the clock.
        try {
            // If expiring throws, the receipts of this round wait for the next tick too; writes
            // already finished are not repeated, since their items are no longer pending.
            expire_due_payments(app);
            process_due_receipts(app);
        } catch (const std::exception &error) {
            std::cerr << "payment clock: " << error.what() << "\n";
        }
    }
}

} // namespace

void change_payment_status(app_context &app, store::write_transaction &tx, store::topic_payment &payment,
                           std::string_view status) {
    // Updates the caller's object as well as the row. The current status is not checked here, so
    // callers must make sure the payment is still pending.
    payment.status = std::string(status);
    if (status == "paid")
        payment.paid_at = app.now_ms();
    store::set_topic_payment_status(tx.db, payment.id, payment.status, payment.paid_at);
    // The card is built after the status is set, so it shows the new state. A missing or deleted
    // card does not stop the payment from moving on.
    if (auto card = store::find_topic_message(tx.db, payment.topic_id, payment.message_id);
        card && !card->deleted)
        rewrite_service_topic_message(app, tx, std::move(*card),
                                      payment_envelope(payment_meta(app, tx.db, payment)));
    record_payment_event(app,
                         object{{"kind", "payment"}, {"payment_id", payment.id}, {"status", payment.status}});
    if (payment.status == "paid")
        queue_automatic_receipt(app, tx, payment);
}

void queue_automatic_receipt(app_context &app, store::write_transaction &tx,
                             const store::topic_payment &payment) {
    if (!payment.customer_email && !payment.customer_phone)
        return;
    if (kassa_module_state(tx.db, payment.workspace_id) != module_state::ready)
        return;
    // At most one receipt for a payment: one that already exists, whatever its status, keeps a
    // second from being queued.
    if (store::receipt_of_payment(tx.db, payment.id))
        return;
    store::fiscal_receipt receipt;
    receipt.workspace_id = payment.workspace_id;
    receipt.topic_id = payment.topic_id;
    receipt.payment_id = payment.id;
    receipt.amount_minor = payment.amount_minor;
    receipt.item_label = payment.purpose;
    receipt.customer_email = payment.customer_email;
    receipt.customer_phone = payment.customer_phone;
    receipt.test_mode = payment.test_mode;
    queue_fiscal_receipt(app, tx, std::move(receipt));
}

store::fiscal_receipt queue_fiscal_receipt(app_context &app, store::write_transaction &tx,
                                           store::fiscal_receipt receipt) {
    const auto now = app.now_ms();
    // Id, status, hold and times are set here over whatever the caller passed. One reading of the
    // clock serves all three times, so process_at is exactly receipt_processing_ms after
    // created_at.
    receipt.id = auth::random_uuid_v4();
    receipt.status = "queued";
    receipt.held = false;
    receipt.process_at = now + receipt_processing_ms;
    receipt.created_at = now;
    receipt.updated_at = now;
    store::insert_fiscal_receipt(tx.db, receipt);
    record_payment_event(app, object{{"kind", "receipt"}, {"receipt_id", receipt.id}, {"status", "queued"}});
    return receipt;
}

void record_payment_event(app_context &app, object event) {
    event["at"] = app.now_ms();
    app.journal.record("payments", std::move(event));
}

void start_payment_clock(app_context &app) {
    // Without the rethrow an exception that escapes the loop would be lost; with it, it surfaces
    // from the thread running app.io.
    net::co_spawn(app.io, run_payment_clock(app), [](std::exception_ptr e) {
        if (e)
            std::rethrow_exception(e);
    });
}

} // namespace zev::server::api
