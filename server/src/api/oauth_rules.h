#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zev::server::api {

// The providers the service signs in with: "google" and "yandex".
[[nodiscard]] bool is_oauth_provider(std::string_view provider);

// RFC 7636: a challenge is the 43-character unpadded base64url of a SHA-256; a verifier is 43 to
// 128 characters of [A-Za-z0-9-._~].
[[nodiscard]] bool is_pkce_challenge(std::string_view challenge);
[[nodiscard]] bool is_pkce_verifier(std::string_view verifier);
// The S256 challenge of a verifier.
[[nodiscard]] std::string pkce_s256(std::string_view verifier);
// Compares two texts in time that depends on their length only.
[[nodiscard]] bool same_secret(std::string_view a, std::string_view b);

// A redirect back to one of the client's own pages: http(s) on an allowed origin, with the path
// "/", "/test" or none, and nothing else (no user, query or fragment) that a code could leak to.
[[nodiscard]] bool is_allowed_redirect_uri(std::string_view uri, const std::vector<std::string> &origins);

// A user name from an e-mail as the sign-up screen suggests it: the local part in a-z 0-9 _,
// at most 11 characters ("user" when nothing is left), "_" and four random hex digits.
[[nodiscard]] std::string suggest_username(std::string_view email);

} // namespace zev::server::api
