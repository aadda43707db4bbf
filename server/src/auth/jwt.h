#pragma once

#include <cstdint>
#include <optional>
#include <sodium.h>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::auth {

struct token_claims {
    std::string sub; // user id
    std::int64_t iat = 0;
    std::int64_t exp = 0;
    std::int64_t tv = 0; // the user's token version when issued
    std::string jti;
};

enum class token_error { malformed, bad_algorithm, bad_signature, expired };

struct verified_token {
    std::optional<token_claims> claims;
    token_error error = token_error::malformed;
};

// HS256 bearer tokens: JWT-shaped, signed with the service's generated key.
class token_signer {
  public:
    explicit token_signer(std::vector<unsigned char> key);

    [[nodiscard]] std::string sign(const token_claims &claims) const;
    // Checks the form, the algorithm (exactly HS256), the signature (constant time) and
    // expiry against now_s. The user and token version are the caller's to check.
    [[nodiscard]] verified_token verify(std::string_view token, std::int64_t now_s) const;

  private:
    [[nodiscard]] std::string mac(std::string_view signing_input) const;
    std::vector<unsigned char> key_;
    // HMAC's inner and outer states after the key, which every token would otherwise hash anew.
    crypto_auth_hmacsha256_state keyed_{};
};

} // namespace zev::server::auth
