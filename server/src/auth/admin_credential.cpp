/*
 * Compares credentials through their SHA-256 digests, which gives sodium_memcmp two buffers of
 * equal size whatever the inputs' lengths.
 */
#include "auth/admin_credential.h"

#include <array>
#include <sodium.h>

namespace zev::server::auth {
namespace {

using digest = std::array<unsigned char, crypto_hash_sha256_BYTES>;

digest sha256_of(std::string_view text) {
    digest out{};
    crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char *>(text.data()), text.size());
    return out;
}

} // namespace

bool admin_credential_matches(std::string_view configured, std::string_view offered) {
    const auto expected = sha256_of(configured);
    const auto given = sha256_of(offered);
    const bool same = sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
    // Two empty strings have equal digests, so `same` alone would accept an empty offer when
    // nothing is configured.
    return same && !configured.empty();
}

} // namespace zev::server::auth
