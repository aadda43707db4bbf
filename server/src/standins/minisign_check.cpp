/*
 * Verifies a minisign signature over a file with libsodium. The key and signature texts are split
 * into lines and decoded from base64, then their lengths, algorithm letters and key ids are
 * compared before the package is read. Two Ed25519 checks follow with the same key: one over the
 * package or its hash, one over the first signature joined with the trusted comment. A failure at
 * one of these steps ends in false.
 */
#include "standins/minisign_check.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace zev::server::standins {
namespace {

using bytes = std::vector<unsigned char>;

std::optional<bytes> from_base64(std::string_view text) {
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
    // large enough; it is cut to the real length below.
    bytes out(text.size());
    std::size_t length = 0;
    // The null ignore list and null end pointer make the decoder refuse spaces, line breaks and
    // trailing characters instead of skipping them.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

// The views point into the given text, which must outlive them. Empty lines in the middle are
// kept, as the signature's lines are found by position; a final newline adds none, so "a\nb\n"
// gives two lines.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The key line of a public key file: "Ed" ‖ key id (8) ‖ Ed25519 key (32).
std::optional<bytes> read_public_key(std::string_view text) {
    for (const auto line : lines_of(text)) {
        if (line.empty() || line.starts_with("untrusted comment:"))
            continue;
        auto decoded = from_base64(line);
        // The first line that is neither empty nor an untrusted comment decides: 2 + 8 + 32 = 42
        // bytes, or no key at all. Later lines are not tried.
        if (decoded && decoded->size() == 42 && (*decoded)[0] == 'E' && (*decoded)[1] == 'd')
            return decoded;
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns the bytes the signature covers: the 64-byte BLAKE2b hash when prehashed, otherwise the
// whole file, held in memory.
std::optional<bytes> file_digest(const std::filesystem::path &package, bool prehashed) {
    std::ifstream in(package, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::array<char, 64 * 1024> chunk{};
    if (!prehashed) {
        bytes all;
        // The last short read fails yet still delivers bytes, so gcount is checked too. A 100 KiB
        // file gives 64 KiB, then 36 KiB from a failed read, then nothing.
        while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
            all.insert(all.end(), chunk.data(), chunk.data() + in.gcount());
        return all;
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(chunk.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    bytes digest(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

} // namespace

bool minisign_signature_holds(const std::filesystem::path &package, std::string_view signature_text,
                              std::string_view public_key_text) {
    if (sodium_init() < 0)
        return false;
    const auto key = read_public_key(public_key_text);
    const auto lines = lines_of(signature_text);
    if (!key || lines.size() < 4 || !lines[0].starts_with("untrusted comment:"))
        return false;
    constexpr std::string_view trusted_prefix = "trusted comment: ";
    if (!lines[2].starts_with(trusted_prefix))
        return false;
    const auto signature = from_base64(lines[1]);
    const auto global = from_base64(lines[3]);
    // A signature line holds 2 letters, 8 bytes of key id and 64 of signature, 74 in all; the
    // global one is the bare 64.
    if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
        return false;
    const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
    const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
    if (!prehashed && !legacy)
        return false;
    // Bytes 2 to 9 hold the key id in both the signature and the key.
    if (!std::equal(signature->begin() + 2, signature->begin() + 10, key->begin() + 2))
        return false;
    const unsigned char *key_bytes = key->data() + 10;
    const unsigned char *signed_part = signature->data() + 10;

    const auto message = file_digest(package, prehashed);
    if (!message ||
        crypto_sign_verify_detached(signed_part, message->data(), message->size(), key_bytes) != 0)
        return false;

    // The signed comment leaves out its prefix, so exactly the text after "trusted comment: " is
    // appended to the 64 signature bytes.
    const auto comment = lines[2].substr(trusted_prefix.size());
    bytes global_message(signed_part, signed_part + crypto_sign_BYTES);
    global_message.insert(global_message.end(), comment.begin(), comment.end());
    return crypto_sign_verify_detached(global->data(), global_message.data(), global_message.size(), key_bytes) == 0;
}

} // namespace zev::server::standins
