/*
 * Encrypts short secrets into text and back, and offers the HMAC and comparison helpers for
 * signatures. A sealed value is nonce, then authentication tag, then ciphertext, all base64url
 * encoded; open takes it apart by these fixed sizes.
 */
#include "auth/secret_box.h"

#include "auth/keys.h"

#include <sodium.h>
#include <stdexcept>

namespace zev::server::auth {

secret_box::secret_box(std::vector<unsigned char> key) : key_(std::move(key)) {
    // Checks the member because the parameter has already been moved from. libsodium reads a fixed
    // number of key bytes, so a shorter key would be read past its end.
    if (key_.size() != crypto_secretbox_KEYBYTES)
        throw std::invalid_argument("secret_box: key size");
}

std::string secret_box::seal(std::string_view secret) const {
    // A 10-byte secret takes 24 + 16 + 10 = 50 bytes, which become 67 characters of text.
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(secret.data()), secret.size(), nonce,
                          key_.data());
    return base64url_encode(sealed);
}

std::optional<std::string> secret_box::open(std::string_view sealed) const {
    std::string bytes;
    // The length check must come before the subtractions below, which would wrap around on shorter
    // input. Exactly nonce plus tag is allowed and stands for an empty secret.
    if (!base64url_decode(sealed, bytes) ||
        bytes.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *box = nonce + crypto_secretbox_NONCEBYTES;
    const auto box_size = bytes.size() - crypto_secretbox_NONCEBYTES;
    std::string secret(box_size - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(secret.data()), box, box_size, nonce,
                                   key_.data()) != 0)
        return std::nullopt;
    return secret;
}

std::string hmac_sha256_base64(std::string_view key, std::string_view message) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    // The multi-part calls accept a key of any length, while the one-shot function expects exactly
    // 32 bytes.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    std::string out(sodium_base64_ENCODED_LEN(sizeof mac, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), mac, sizeof mac, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating zero
    return out;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same count from both sides, so unequal lengths have to end here.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace zev::server::auth
