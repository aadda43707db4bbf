#pragma once

// The JSON the payment routes answer and the cards they write into topics: a payment's
// PaymentMeta (the meta of its "payment" envelope), fiscal receipts, and integration modules.

#include "store/database.h"
#include "store/integrations.h"
#include "store/payments.h"

#include <boost/json.hpp>
#include <string>
#include <string_view>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// PaymentMeta of the payment as it stands; the creator's name and the ordering customer's
// contacts are looked up.
[[nodiscard]] boost::json::object payment_meta(app_context &app, store::connection &db,
                                               const store::topic_payment &payment);
// The compact "payment" envelope a card message carries.
[[nodiscard]] std::string payment_envelope(const boost::json::object &meta);
// The `payment` record of the REST answers: the meta, and where its card is.
[[nodiscard]] boost::json::object payment_answer(boost::json::object meta,
                                                 const store::topic_payment &payment);

// The fake cash register's page of a receipt, on the TLS listener like the bank's pages.
[[nodiscard]] std::string fake_receipt_link(const app_context &app, std::string_view receipt_id);
// FiscalReceipt: id, status, receiptUrl once processed, updatedAt.
[[nodiscard]] boost::json::object receipt_json(const app_context &app, const store::fiscal_receipt &receipt);

// IntegrationModule: workspace_id, workspace_name, status.
[[nodiscard]] boost::json::object module_json(const store::payment_module &module);

} // namespace zev::server::api
