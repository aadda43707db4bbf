#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::auth {

// A key file of random bytes beside the database: made once (0600) on first start and read
// on every later start, so tokens survive restarts. A new key reaches its name only whole:
// written to a temporary file, synced, then linked in place. Throws startup_error naming the
// file and the way out when it exists with the wrong size or cannot be written.
[[nodiscard]] std::vector<unsigned char> load_or_create_key(const std::filesystem::path &file,
                                                            std::size_t size);

[[nodiscard]] std::string base64url_encode(std::string_view bytes);
// Unpadded base64url; returns false on any character outside the alphabet.
[[nodiscard]] bool base64url_decode(std::string_view text, std::string &out);
[[nodiscard]] std::string random_uuid_v4();
// 32 random bytes, base64url: the secret of a mailed link or an invite. Store only its sha256_hex.
[[nodiscard]] std::string random_link_secret();
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

} // namespace zev::server::auth
