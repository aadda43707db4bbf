#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::blobs {

// Capability URLs for blob bytes: a signed GET token (/_blob/<token>) that any <img> can use
// until it expires, and the signature of a storage PUT bound to one blob and one size. Both are
// HMAC-SHA256 under signing.key; each purpose signs its own prefix so one cannot pass as the other.
struct signed_blob {
    std::string blob_id;
    std::string variant; // "", "chat" or "thumb"
    std::int64_t expires_at = 0; // seconds since the epoch
    std::string type_hint;       // the viewer's type for bytes of unknown type ("" for none)
};

class url_signer {
public:
    explicit url_signer(std::vector<unsigned char> key);

    [[nodiscard]] std::string blob_token(const signed_blob &blob) const;
    // The blob a token names while it is valid at `now_s`; nullopt for anything altered,
    // malformed or expired.
    [[nodiscard]] std::optional<signed_blob> read_blob_token(std::string_view token, std::int64_t now_s) const;

    [[nodiscard]] std::string storage_signature(std::string_view blob_id, std::uint64_t byte_size, std::int64_t expires_at) const;
    [[nodiscard]] bool check_storage_signature(std::string_view blob_id, std::uint64_t byte_size, std::int64_t expires_at,
                                               std::string_view signature, std::int64_t now_s) const;

private:
    [[nodiscard]] std::string mac(std::string_view message) const;

    std::vector<unsigned char> key_;
};

} // namespace zev::server::blobs
