// Throw-away minisign keys for development builds and tests.
//   zev-devkey generate <dir>            writes update.key (secret, no password), update.pub and
//                                        update.pub.b64 (Base64 of update.pub: the updater setting)
//   zev-devkey sign <update.key> <file>  writes <file>.sig (prehashed Ed25519, minisign format)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sodium.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// sodium_base64_ENCODED_LEN counts the terminating NUL, so the buffer comes out one longer than
// the text and strlen trims it. The 42-byte public key gives a 57-byte buffer and 56 characters.
std::string base64(const Bytes &bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Decoded data is never longer than its text, so text.size() is enough room; the 212 characters of
// a secret key shrink to 158 bytes. With no end pointer passed, libsodium fails on any character
// it can't consume, so a stray carriage return or space at the end of the line returns false.
bool unbase64(const std::string &text, Bytes &out) {
    out.assign(text.size(), 0);
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    out.resize(length);
    return true;
}

// Reads the key number as little-endian: the loop starts at byte 7, which becomes the highest.
// Bytes 01 00 00 00 00 00 00 00 print as 0000000000000001, and 17 chars hold the 16 digits plus
// NUL.
std::string key_id_hex(const unsigned char *keynum) {
    std::uint64_t id = 0;
    for (int i = 7; i >= 0; --i) {
        id = (id << 8) | keynum[i];
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
    return text;
}

bool write(const std::filesystem::path &path, const std::string &data, mode_t mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    // Closing flushes the buffer, so an error such as a full disk shows in the stream state tested
    // below.
    out.close();
    return out && ::chmod(path.c_str(), mode) == 0;
}

void append(Bytes &out, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// One random key number goes into both files and later into each signature, which lets a verifier
// match a signature to its public key. Running this again on the same folder replaces the existing
// keys.
int generate(const std::filesystem::path &dir) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char keynum[8];
    crypto_sign_keypair(pk, sk);
    randombytes_buf(keynum, sizeof keynum);

    // 2 + 8 + 32 = 42 bytes: algorithm, key number, public key.
    Bytes public_key;
    append(public_key, "Ed", 2);
    append(public_key, keynum, 8);
    append(public_key, pk, sizeof pk);
    const auto public_text =
        "untrusted comment: minisign public key " + key_id_hex(keynum) + "\n" + base64(public_key) + "\n";

    // Unencrypted secret key: kdf algorithm zero, salt and limits unused, checksum over
    // the signature algorithm, key number and secret key.
    Bytes checked;
    append(checked, "Ed", 2);
    append(checked, keynum, 8);
    append(checked, sk, sizeof sk);
    unsigned char checksum[32];
    crypto_generichash(checksum, sizeof checksum, checked.data(), checked.size(), nullptr, 0);
    Bytes secret_key;
    append(secret_key, "Ed", 2);
    append(secret_key, "\0\0", 2);
    append(secret_key, "B2", 2);
    // 32 bytes of salt and two 8-byte limits. After the three 2-byte tags they fill offsets 6 to
    // 53, so the key number starts at 54, the secret key at 62 and the checksum at 126, for 158
    // bytes in all. sign() relies on these offsets.
    const Bytes zeros(32 + 8 + 8, 0);
    append(secret_key, zeros.data(), zeros.size());
    append(secret_key, keynum, 8);
    append(secret_key, sk, sizeof sk);
    append(secret_key, checksum, sizeof checksum);
    const auto secret_text =
        "untrusted comment: minisign secret key (throw-away development key)\n" + base64(secret_key) + "\n";
    // Has to stay below the last append that reads sk, or the file would hold a zeroed key.
    sodium_memzero(sk, sizeof sk);

    std::filesystem::create_directories(dir);
    // Encodes the whole text of update.pub, comment line and newlines included, so the key inside
    // is Base64 encoded twice.
    const Bytes public_file(public_text.begin(), public_text.end());
    if (!write(dir / "update.key", secret_text, 0600) || !write(dir / "update.pub", public_text, 0644) ||
        !write(dir / "update.pub.b64", base64(public_file) + "\n", 0644)) {
        std::fprintf(stderr, "cannot write the key files into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

int sign(const std::filesystem::path &key_path, const std::filesystem::path &file_path) {
    std::ifstream key_file(key_path);
    std::string comment;
    std::string line;
    // The first line is the untrusted comment and is dropped; the key is on the second. If the
    // file can't be opened, both strings stay empty and the size check below rejects the key.
    std::getline(key_file, comment);
    std::getline(key_file, line);
    Bytes key;
    // The size test has to come before the indexing. Bytes 2 and 3 are the kdf algorithm, zero
    // when the key has no password.
    if (!unbase64(line, key) || key.size() != 158 || key[2] != 0 || key[3] != 0) {
        std::fprintf(stderr, "%s is not an unencrypted minisign secret key\n", key_path.c_str());
        return 1;
    }
    const unsigned char *keynum = key.data() + 54;
    const unsigned char *sk = key.data() + 62;

    std::ifstream in(file_path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The signature covers this 64-byte BLAKE2b digest and not the content itself, which is what
    // the "ED" tag further down announces; the two must change together.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(content.data()),
                       content.size(), nullptr, 0);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, digest, sizeof digest, sk);

    const auto trusted =
        "timestamp:" + std::to_string(std::time(nullptr)) + "\tfile:" + file_path.filename().string();
    // The second signature covers the first one followed by the trusted comment, binding the time
    // and file name to it. The "trusted comment: " prefix and the newline are not part of the
    // signed bytes, so the text written out must repeat `trusted` exactly.
    Bytes global;
    append(global, signature, sizeof signature);
    append(global, trusted.data(), trusted.size());
    unsigned char global_signature[crypto_sign_BYTES];
    crypto_sign_detached(global_signature, nullptr, global.data(), global.size(), sk);

    Bytes signature_line;
    append(signature_line, "ED", 2);
    append(signature_line, keynum, 8);
    append(signature_line, signature, sizeof signature);
    const auto text = "untrusted comment: signature from minisign secret key\n" + base64(signature_line) +
                      "\ntrusted comment: " + trusted + "\n" +
                      base64(Bytes(global_signature, global_signature + sizeof global_signature)) + "\n";
    // The suffix is added to the full name and replaces nothing: app.tar.gz gives app.tar.gz.sig.
    return write(file_path.string() + ".sig", text, 0644) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    // Must run before any other libsodium call. It returns 1 if already initialised, so only
    // negative values are failures.
    if (sodium_init() < 0) {
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "generate") == 0) {
        return generate(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "sign") == 0) {
        return sign(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: %s generate <dir> | sign <update.key> <file>\n", argv[0]);
    return 2;
}
