#pragma once

#include <filesystem>
#include <string>

namespace zev::server::tls {

struct certificate_files {
    std::filesystem::path certificate; // PEM
    std::filesystem::path key;         // PEM, private to the user
};

// Makes an EC P-256 key and a self-signed certificate for IP:127.0.0.1 and DNS:localhost and
// writes both (the key 0600). Each file is written beside itself, synced and renamed, so a crash
// leaves no half-written file in place. Throws std::runtime_error naming the file that failed.
void write_self_signed(const certificate_files &files);

// The service's own pair under `data_dir` (tls.crt, tls.key), made at first start. A pair with
// one half missing (a crash between the two renames) is made anew. Two services starting on one
// folder take turns, so they cannot end up with one's key and the other's certificate.
[[nodiscard]] certificate_files load_or_create(const std::filesystem::path &data_dir);

// Lower-case hex SHA-256 of the certificate's DER form: the fingerprint the desktop host pins.
[[nodiscard]] std::string certificate_sha256_hex(const std::filesystem::path &certificate);

// Base64 SHA-256 of the certificate's SubjectPublicKeyInfo: the form Chromium's
// --ignore-certificate-errors-spki-list takes.
[[nodiscard]] std::string public_key_sha256_base64(const std::filesystem::path &certificate);

} // namespace zev::server::tls
