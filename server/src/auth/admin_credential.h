#pragma once

#include <string_view>

namespace zev::server::auth {

// Whether `offered` is the configured emergency administrator credential. Both sides are hashed
// first and the digests compared in constant time, so neither the content nor the length of the
// credential shows in the time an answer takes. An empty configured credential matches nothing.
[[nodiscard]] bool admin_credential_matches(std::string_view configured, std::string_view offered);

} // namespace zev::server::auth
