/*
 * Signs and checks two kinds of permission with one HMAC key: a token that carries its own fields
 * for reading a blob, and a bare signature for storing one. Each kind puts its own label in front
 * of the signed message, so a signature made for one does not pass as the other. Both checks
 * refuse an expiry equal to or before now_s.
 */
#include "blobs/url_signing.h"

#include "auth/keys.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

namespace zev::server::blobs {

namespace {

constexpr char separator = '\n';

std::optional<std::int64_t> parse_int(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool same_bytes(std::string_view a, std::string_view b)
{
    // Lengths are compared first because sodium_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

url_signer::url_signer(std::vector<unsigned char> key) : key_(std::move(key))
{
    // The HMAC call in mac takes no key length and reads 32 bytes, so a shorter key would be read
    // past its end.
    if (key_.size() != crypto_auth_hmacsha256_KEYBYTES)
        throw std::invalid_argument("signing key must be 32 bytes");
}

std::string url_signer::mac(std::string_view message) const
{
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(message.data()),
                           message.size(), key_.data());
    return out;
}

std::string url_signer::blob_token(const signed_blob &blob) const
{
    std::string payload = blob.blob_id;
    payload += separator;
    payload += blob.variant;
    payload += separator;
    payload += blob.type_hint;
    payload += separator;
    payload += std::to_string(blob.expires_at);
    // The label is signed but not sent; read_blob_token adds it again before checking. The token
    // is payload, separator and 32 raw signature bytes, encoded together.
    return auth::base64url_encode(payload + separator + mac("blob-get\n" + payload));
}

std::optional<signed_blob> url_signer::read_blob_token(std::string_view token, std::int64_t now_s) const
{
    // Bounds the work spent on unverified text. 512 characters decode to 384 bytes, which leaves
    // at most 351 for the payload.
    if (token.size() > 512)
        return std::nullopt;
    std::string raw;
    if (!auth::base64url_decode(token, raw) || raw.size() <= crypto_auth_hmacsha256_BYTES + 1)
        return std::nullopt;
    const std::string_view whole{raw};
    // The signature may itself contain the separator byte, so it is cut off by length from the
    // end. Of 100 raw bytes, 0 to 66 are payload, 67 is the separator and 68 to 99 are the
    // signature.
    const auto payload = whole.substr(0, whole.size() - crypto_auth_hmacsha256_BYTES - 1);
    const auto signature = whole.substr(whole.size() - crypto_auth_hmacsha256_BYTES);
    if (whole[payload.size()] != separator || !same_bytes(signature, mac("blob-get\n" + std::string(payload))))
        return std::nullopt;
    // Ids, variants and types never hold the separator, so the fields split unambiguously.
    std::string_view fields[4];
    std::string_view rest = payload;
    for (int i = 0; i < 3; ++i) {
        const auto end = rest.find(separator);
        if (end == std::string_view::npos)
            return std::nullopt;
        fields[i] = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    // The last field takes all that remains, so an extra separator makes parse_int fail.
    fields[3] = rest;
    const auto expires = parse_int(fields[3]);
    if (!expires || *expires <= now_s)
        return std::nullopt;
    // The token order is id, variant, hint, expiry, but the struct takes the expiry third.
    return signed_blob{std::string(fields[0]), std::string(fields[1]), *expires, std::string(fields[2])};
}

std::string url_signer::storage_signature(std::string_view blob_id, std::uint64_t byte_size, std::int64_t expires_at) const
{
    // The signature carries none of these values, so the checker must be given the same id, size
    // and expiry; a changed one gives another signature.
    std::string message = "storage-put\n";
    message += blob_id;
    message += separator;
    message += std::to_string(byte_size);
    message += separator;
    message += std::to_string(expires_at);
    return auth::base64url_encode(mac(message));
}

bool url_signer::check_storage_signature(std::string_view blob_id, std::uint64_t byte_size, std::int64_t expires_at,
                                         std::string_view signature, std::int64_t now_s) const
{
    if (expires_at <= now_s)
        return false;
    // Signs the values afresh and compares the encoded texts, so nothing needs decoding.
    return same_bytes(signature, storage_signature(blob_id, byte_size, expires_at));
}

} // namespace zev::server::blobs
