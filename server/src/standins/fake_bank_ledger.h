#pragma once

// What the fake fast-payment bank knows of the payments it takes. Each area whose payments go
// through the bank (workspace plans, payments in topics, …) registers one kind at start-up;
// the bank's page and its test controls ask every kind in turn for the payment id they got.

#include "standins/fake_bank_page.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::standins {

enum class bank_decision { pay, decline, expire };

struct bank_payment_kind {
    // The payment with that id, if it is of this kind; a waiting one past its time has expired
    // by then (whoever looks first settles it). Inside a write.
    std::function<std::optional<bank_payment_view>(store::write_transaction &, std::string_view id)> find;
    // Takes the decision on a waiting payment of this kind; false when it was not waiting.
    std::function<bool(store::write_transaction &, std::string_view id, bank_decision)> decide;
};

} // namespace zev::server::standins
