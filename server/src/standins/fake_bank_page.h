#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zev::server::standins {

// What the fake bank shows of one payment.
struct bank_payment_view {
    std::string id;
    std::int64_t amount_minor = 0; // kopecks
    std::string purpose;
    std::string status; // "pending", "paid", "failed", "expired" or "cancelled"
};

// The payment page: amount, purpose, status and, while it waits, "Оплатить" and "Отклонить". No
// script.
[[nodiscard]] std::string bank_payment_page(const bank_payment_view &payment);
[[nodiscard]] std::string bank_unknown_payment_page();

} // namespace zev::server::standins
