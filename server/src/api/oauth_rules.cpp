/*
 * Holds the checks and small helpers behind sign-in with an outside provider: which providers and
 * redirect addresses are accepted, the form of PKCE values, and the first username. The functions
 * keep no state between calls. For PKCE, the verifier's form is checked first, then pkce_s256
 * hashes it and same_secret compares the result with the stored challenge.
 */
#include "api/oauth_rules.h"

#include "auth/keys.h"

#include <algorithm>
#include <boost/url.hpp>
#include <cctype>
#include <sodium.h>

namespace zev::server::api {
namespace {

bool is_base64url_char(char c) {
    // The cast is needed because isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

bool is_oauth_provider(std::string_view provider) {
    return provider == "google" || provider == "yandex";
}

bool is_pkce_challenge(std::string_view challenge) {
    // A SHA-256 digest has 256 bits; at 6 bits a character that takes 43 characters without
    // padding.
    return challenge.size() == 43 && std::all_of(challenge.begin(), challenge.end(), is_base64url_char);
}

bool is_pkce_verifier(std::string_view verifier) {
    return verifier.size() >= 43 && verifier.size() <= 128 &&
           std::all_of(verifier.begin(), verifier.end(),
                       [](char c) { return is_base64url_char(c) || c == '.' || c == '~'; });
}

std::string pkce_s256(std::string_view verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(verifier.data()), verifier.size());
    return auth::base64url_encode(std::string_view(reinterpret_cast<const char *>(digest), sizeof digest));
}

bool same_secret(std::string_view a, std::string_view b) {
    // The sizes must match first, since sodium_memcmp reads the same number of bytes from both.
    // Its time does not depend on where the bytes differ.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool is_allowed_redirect_uri(std::string_view uri, const std::vector<std::string> &origins) {
    const auto parsed = boost::urls::parse_absolute_uri(uri);
    if (!parsed)
        return false;
    const auto &url = *parsed;
    const auto scheme = lower(url.scheme());
    if (scheme != "http" && scheme != "https")
        return false;
    if (url.has_userinfo() || url.has_query() || url.has_fragment() || url.host().empty())
        return false;
    const auto path = url.encoded_path();
    if (!path.empty() && path != "/" && path != "/test")
        return false;
    // The port is part of the comparison, so the same host on another port does not match. Letter
    // case and trailing slashes in the allowed list make no difference.
    const auto origin = scheme + "://" + lower(url.encoded_host_and_port());
    return std::any_of(origins.begin(), origins.end(), [&](const std::string &allowed) {
        return lower(without_trailing_slashes(allowed)) == origin;
    });
}

// "Ann.Lee@…" gives "annlee" plus a random suffix, such as "annlee_3f0a". With nothing before the
// "@", the whole address is filtered instead.
std::string suggest_username(std::string_view email) {
    const auto at = email.find('@');
    const auto local = at != std::string_view::npos && at > 0 ? email.substr(0, at) : email;
    std::string base;
    for (const char c : local) {
        const auto lowered = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((lowered >= 'a' && lowered <= 'z') || (lowered >= '0' && lowered <= '9') || lowered == '_')
            base.push_back(lowered);
        // Eleven characters, the underscore and four hex digits make at most 16.
        if (base.size() == 11)
            break;
    }
    if (base.empty())
        base = "user";
    unsigned char random[2];
    randombytes_buf(random, sizeof random);
    static constexpr char hex[] = "0123456789abcdef";
    // Each random byte gives two hex digits, high half first, so there are 65,536 possible
    // suffixes for one base.
    return base + '_' + hex[random[0] >> 4] + hex[random[0] & 15] + hex[random[1] >> 4] + hex[random[1] & 15];
}

} // namespace zev::server::api
