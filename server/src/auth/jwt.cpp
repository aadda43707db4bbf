/*
 * Signs and verifies compact HS256 tokens of the form header.payload.signature. sign encodes the
 * claims and appends a MAC over the first two parts; verify splits the text, checks the algorithm
 * and the MAC, and only then parses the claims. A failed step returns a result without claims. The
 * keyed hash state is prepared once and copied for each MAC.
 */
#include "auth/jwt.h"

#include "auth/keys.h"

#include <array>
#include <boost/json.hpp>
#include <sodium.h>
#include <stdexcept>

namespace zev::server::auth {
namespace {

const std::string &encoded_header() {
    static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

// Accepts only JSON integers that fit in int64: a string, a fraction or a larger number gives
// nullopt instead of being converted or wrapped.
std::optional<std::int64_t> int_field(const boost::json::object &object, std::string_view key) {
    const auto *value = object.if_contains(key);
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->as_int64();
    if (value->is_uint64() && value->as_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(value->as_uint64());
    return std::nullopt;
}

// Only the algorithm this service signs with; "none" and every other value are refused
// before the signature is looked at. Sets the error to report when refused.
bool has_own_algorithm(std::string_view header_json, verified_token &result) {
    boost::system::error_code ec;
    auto header = boost::json::parse(header_json, ec);
    // An unreadable header leaves the error as the caller had it; bad_algorithm is set only once a
    // JSON object has been read.
    if (ec || !header.is_object())
        return false;
    const auto *alg = header.as_object().if_contains("alg");
    if (!alg || !alg->is_string() || alg->as_string() != "HS256") {
        result.error = token_error::bad_algorithm;
        return false;
    }
    return true;
}

} // namespace

token_signer::token_signer(std::vector<unsigned char> key) : key_(std::move(key)) {
    // Checked before the key is absorbed, so a signer with a short key is never constructed.
    if (key_.size() < 32)
        throw std::invalid_argument("token key must have at least 32 bytes");
    crypto_auth_hmacsha256_init(&keyed_, key_.data(), key_.size());
}

std::string token_signer::mac(std::string_view signing_input) const {
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    // The copy leaves `keyed_` untouched, so concurrent calls can share one signer and the key is
    // not processed again for each token.
    auto state = keyed_;
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(signing_input.data()),
                                  signing_input.size());
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

std::string token_signer::sign(const token_claims &claims) const {
    boost::json::object payload{{"sub", claims.sub},
                                {"iat", claims.iat},
                                {"exp", claims.exp},
                                {"tv", claims.tv},
                                {"jti", claims.jti}};
    std::string input = encoded_header() + "." + base64url_encode(boost::json::serialize(payload));
    // The MAC covers the encoded text including the dot between the parts, the same bytes verify
    // passes to mac().
    return input + "." + base64url_encode(mac(input));
}

verified_token token_signer::verify(std::string_view token, std::int64_t now_s) const {
    verified_token result;
    const auto first = token.find('.');
    const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
    // Exactly two dots are required. In "aa.bbb.cc" they are at 2 and 6, so the payload starts at
    // 3 and is 6 - 2 - 1 = 3 characters long.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return result;

    std::string payload_json;
    std::string signature;
    if (!base64url_decode(token.substr(first + 1, second - first - 1), payload_json) ||
        !base64url_decode(token.substr(second + 1), signature))
        return result;
    // The header this service writes needs no reading; any other is read for its algorithm.
    if (const auto header = token.substr(0, first); header != encoded_header()) {
        std::string header_json;
        if (!base64url_decode(header, header_json))
            return result;
        if (!has_own_algorithm(header_json, result))
            return result;
    }

    // Computed over the text as received, not a re-encoding, so a header with other fields or
    // spacing still verifies if it was signed that way.
    const std::string expected = mac(token.substr(0, second));
    // The size test comes first because sodium_memcmp reads `expected.size()` bytes from both
    // buffers.
    if (signature.size() != expected.size() ||
        sodium_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
        result.error = token_error::bad_signature;
        return result;
    }

    // Claims are a handful of short fields: parsed in a buffer on the stack, not the heap.
    std::array<unsigned char, 1024> scratch;
    // A payload too big for the buffer makes the resource allocate from the heap. `memory` must
    // outlive `payload`, which uses it without owning it, so it is declared first.
    boost::json::monotonic_resource memory(scratch.data(), scratch.size());
    boost::system::error_code ec;
    auto payload = boost::json::parse(payload_json, ec, &memory);
    if (ec || !payload.is_object())
        return result;
    const auto &object = payload.as_object();
    const auto *sub = object.if_contains("sub");
    const auto exp = int_field(object, "exp");
    const auto tv = int_field(object, "tv");
    if (!sub || !sub->is_string() || sub->as_string().empty() || !exp || !tv)
        return result;
    // The token is already expired in the second equal to `exp`.
    if (*exp <= now_s) {
        result.error = token_error::expired;
        return result;
    }
    token_claims claims;
    // Copied into a std::string because the parsed text lives in the scratch buffer, which ends
    // with this call.
    claims.sub = std::string(sub->as_string());
    claims.exp = *exp;
    claims.tv = *tv;
    // `iat` and `jti` are optional: without them the token still passes, with iat 0 and jti left
    // at its default.
    claims.iat = int_field(object, "iat").value_or(0);
    if (const auto *jti = object.if_contains("jti"); jti && jti->is_string())
        claims.jti = std::string(jti->as_string());
    result.claims = std::move(claims);
    return result;
}

} // namespace zev::server::auth
