#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::auth {

// A key file of random bytes beside the database: made once (0600) on first start and read
// on every later start, so tokens survive restarts. Throws std::runtime_error when the file
// exists with the wrong size or cannot be written.
[[nodiscard]] std::vector<unsigned char> load_or_create_key(const std::filesystem::path &file, std::size_t size);

// Creates the directory (0700) when missing.
void ensure_private_dir(const std::filesystem::path &dir);

[[nodiscard]] std::string base64url_encode(std::string_view bytes);
// Unpadded base64url; returns false on any character outside the alphabet.
[[nodiscard]] bool base64url_decode(std::string_view text, std::string &out);
[[nodiscard]] std::string random_uuid_v4();
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

} // namespace zev::server::auth
