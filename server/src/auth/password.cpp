/*
 * Hashes and checks passwords through libsodium's self-describing hash strings, which carry their
 * own salt and limits, so verifying needs nothing but the stored text.
 */
#include "auth/password.h"

#include <array>
#include <sodium.h>

namespace zev::server::auth {

std::optional<std::string> hash_password(std::string_view password) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out.data());
}

bool verify_password(const std::string &hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string &decoy_password_hash() {
    // Built on the first call and reused for the life of the process, so only that call pays for
    // an extra hash. The random password is not kept.
    static const std::string hash = [] {
        std::array<unsigned char, 32> random{};
        randombytes_buf(random.data(), random.size());
        return hash_password(std::string_view(reinterpret_cast<const char *>(random.data()), random.size()))
            .value_or(std::string());
    }();
    return hash;
}

} // namespace zev::server::auth
