#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zev::server::standins {

// Whether `signature_text` (a .minisig file) is a valid minisign signature of the file at
// `package` by the key in `public_key_text` (a minisign public key file, or its key line).
// Both the legacy ("Ed") and the prehashed ("ED") forms are read; the trusted comment's global
// signature must hold too. Any unreadable input is simply "no".
[[nodiscard]] bool minisign_signature_holds(const std::filesystem::path &package, std::string_view signature_text,
                                            std::string_view public_key_text);

} // namespace zev::server::standins
