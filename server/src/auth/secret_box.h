#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::auth {

// Secrets the service must give back to itself but never to anyone (a bank's access token, a
// cash register's API secret, a webhook's HMAC secret) are kept sealed at rest under
// secrets.key: XSalsa20-Poly1305 with a fresh nonce per value, stored as base64url text. A
// copied database file alone reveals none of them.
class secret_box {
  public:
    explicit secret_box(std::vector<unsigned char> key);

    [[nodiscard]] std::string seal(std::string_view secret) const;
    // The secret, or nothing for text that this key did not seal (altered, truncated, another
    // data folder's key).
    [[nodiscard]] std::optional<std::string> open(std::string_view sealed) const;

  private:
    std::vector<unsigned char> key_;
};

// HMAC-SHA256 of `message` under `key`, as standard Base64: the signature WooCommerce sends in
// X-WC-Webhook-Signature, and the one the site-form receiver expects alike.
[[nodiscard]] std::string hmac_sha256_base64(std::string_view key, std::string_view message);
// Compares two texts in time that depends only on their lengths.
[[nodiscard]] bool equal_in_constant_time(std::string_view a, std::string_view b);

} // namespace zev::server::auth
