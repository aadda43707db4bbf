#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::store {

// The person a fake provider vouches for: its subject id, e-mail and name.
struct oauth_identity {
    std::string sub;
    std::string email;
    std::string name;
};

// An authorization code of the fake provider, bound to everything the exchange must repeat.
struct oauth_code {
    std::string provider;
    std::string client_id;
    std::string redirect_uri;
    std::string code_challenge;
    oauth_identity identity;
    std::int64_t expires_at = 0;
};

// An access token the fake provider handed out: what sign-up may learn from it.
struct oauth_provider_token {
    std::string provider;
    oauth_identity identity;
    std::int64_t expires_at = 0;
};

// Codes and provider tokens are stored by the SHA-256 of their secret only.

// The calls below write: run them inside database::write.
void store_oauth_code(connection &db, std::string_view digest, const oauth_code &code, std::int64_t now_ms);
// Removes the code and returns it: a code is presented once, whatever the exchange then decides.
[[nodiscard]] std::optional<oauth_code> take_oauth_code(connection &db, std::string_view digest);
void store_oauth_provider_token(connection &db, std::string_view digest, const oauth_provider_token &token,
                                std::int64_t now_ms);
void link_oauth_identity(connection &db, std::string_view provider, std::string_view sub,
                         std::string_view user_id, std::int64_t now_ms);
// Drops every code, provider token and hand-off (the test reset; links go with their users).
void clear_oauth(connection &db);

[[nodiscard]] std::optional<oauth_provider_token> find_oauth_provider_token(connection &db,
                                                                            std::string_view digest);
// The user an identity of a provider was linked to.
[[nodiscard]] std::optional<std::string> find_oauth_user(connection &db, std::string_view provider,
                                                         std::string_view sub);

} // namespace zev::server::store
