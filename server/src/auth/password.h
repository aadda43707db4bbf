#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zev::server::auth {

// Argon2id with libsodium's interactive limits. Returns nullopt when memory runs out.
[[nodiscard]] std::optional<std::string> hash_password(std::string_view password);
[[nodiscard]] bool verify_password(const std::string &hash, std::string_view password);
// A valid hash of a random password, verified against when the account does not exist so
// that an unknown e-mail costs the same time as a wrong password.
[[nodiscard]] const std::string &decoy_password_hash();

} // namespace zev::server::auth
