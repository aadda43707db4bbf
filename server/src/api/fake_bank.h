#pragma once

#include <string>
#include <string_view>

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// The fast-payment link of a payment: the fake bank's page on the TLS listener (the link must
// be https, as a bank's is).
[[nodiscard]] std::string fake_bank_link(const app_context &app, std::string_view payment_id);

} // namespace zev::server::api
