#pragma once

// What happens when a payment or a receipt moves on: the card in the topic is redrawn for
// everybody who sees it, the move is recorded for the tests, a paid payment with a customer's
// contact gets its receipt, and queued receipts become processed.

#include "store/database.h"
#include "store/payments.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// How long the fake cash register takes over a receipt.
inline constexpr std::int64_t receipt_processing_ms = 3000;

// Sets the status ("paid" also sets paid_at), rewrites the card message and relays the edit.
void change_payment_status(app_context &app, store::write_transaction &tx, store::topic_payment &payment,
                           std::string_view status);

// A new queued receipt; the fake cash register processes it after receipt_processing_ms.
store::fiscal_receipt queue_fiscal_receipt(app_context &app, store::write_transaction &tx,
                                           store::fiscal_receipt receipt);

// A paid payment whose customer left a contact gets its receipt at once, as a cash register
// bound to the bank does, when the workspace's cash register is ready; without a contact the
// receipt is made by hand from the card.
void queue_automatic_receipt(app_context &app, store::write_transaction &tx,
                             const store::topic_payment &payment);

// The moves of payments and receipts, for GET /__test/log?kind=payments.
void record_payment_event(app_context &app, boost::json::object event);

// Runs for the life of the service: waiting payments expire at their time, queued receipts
// are processed at theirs, whatever the clock tests have shifted it to.
void start_payment_clock(app_context &app);

} // namespace zev::server::api
