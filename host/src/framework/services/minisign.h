#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zev::framework::services {

// minisign keys and signatures (Ed25519; the "ED" form signs the BLAKE2b-512 hash of the file).
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false; // "ED": the file's BLAKE2b-512 hash was signed; "Ed": the file itself
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    QByteArray trusted_comment;                      // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{}; // over signature ‖ trusted comment
};

// The text of a public key file ("untrusted comment: ..." then the key line), or only its key line.
[[nodiscard]] std::optional<MinisignPublicKey> parse_minisign_public_key(const QByteArray &text);

// The updater's configured key: the Base64 of a public key file's text.
[[nodiscard]] std::optional<MinisignPublicKey> parse_configured_public_key(const QString &base64_of_file);

// The text of a .minisig file, or the Base64 of that text.
[[nodiscard]] std::optional<MinisignSignature> parse_minisign_signature(const QByteArray &text);

enum class SignatureCheck {
    Valid,
    Malformed,  // the signature or key text cannot be read
    ForeignKey, // signed by another key than the configured one
    Invalid,    // the bytes or the trusted comment were changed, or the signature is forged
    Unreadable, // the file could not be read
};

// Checks the file at `path` (read in pieces for the prehashed form).
[[nodiscard]] SignatureCheck verify_minisign_file(const QString &path, const MinisignSignature &signature,
                                                  const MinisignPublicKey &key);

[[nodiscard]] QString describe(SignatureCheck check);

} // namespace zev::framework::services
