#pragma once

// Reading the bodies of the payment routes. Their keys are camelCase, as the client sends them;
// a wrong value answers 400 INVALID_INPUT with a Russian message, which the client shows as it is
// (no client text covers INVALID_INPUT for payments).

#include "http/net.h"

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zev::server::api {

[[nodiscard]] response payment_input_error(std::string_view message);

// A text key that must be there and non-blank (an id, a name): trimmed.
[[nodiscard]] std::variant<std::string, response> required_payment_text(const boost::json::object &body,
                                                                        std::string_view key);
// An optional text key: null, absent and blank are nothing; anything but text refuses the key.
[[nodiscard]] std::variant<std::optional<std::string>, response>
optional_payment_text(const boost::json::object &body, std::string_view key);

// The customer's contact of a payment or receipt: at most one of an e-mail and a phone.
struct customer_contact {
    std::optional<std::string> email;
    std::optional<std::string> phone;
    [[nodiscard]] bool empty() const { return !email && !phone; }
};
[[nodiscard]] std::variant<customer_contact, response> read_customer_contact(const boost::json::object &body);

// The body of /pay and /pay-test.
struct payment_request {
    std::string workspace_id;
    std::string topic_id;
    std::int64_t amount_rub = 0;
    std::string purpose;
    customer_contact contact;
};
[[nodiscard]] std::variant<payment_request, response> read_payment_request(const boost::json::object &body);

// `amountRub` (whole roubles) and `purpose`, shared by the order offers.
[[nodiscard]] std::variant<std::int64_t, response> read_amount_rub(const boost::json::object &body);
[[nodiscard]] std::variant<std::string, response> read_purpose(const boost::json::object &body,
                                                               std::string_view key);

} // namespace zev::server::api
