/*
 * Builds minisign key and signature texts in memory with libsodium, so updater tests can sign
 * their own data. A key pair comes from generate(); its public half is encoded for the key file
 * and the updater setting, while sign() uses the secret half. The same random key id goes into the
 * public key and each signature, which ties the two together.
 */
#pragma once

#include <QByteArray>
#include <array>
#include <cstdlib>
#include <sodium.h>

// A throw-away minisign key pair, and signatures made with it, for the updater tests.
struct TestSigningKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};

    static TestSigningKey generate() {
        // A repeated sodium_init returns 1, so only a negative result is a failure and several
        // keys can be generated in one process.
        if (sodium_init() < 0) {
            std::abort();
        }
        TestSigningKey key;
        crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
        randombytes_buf(key.key_id.data(), key.key_id.size());
        return key;
    }

    // The text of the public key file.
    [[nodiscard]] QByteArray public_key_file() const {
        // Decoded, the key line holds 42 bytes: 2 of algorithm tag, 8 of key id and 32 of Ed25519
        // public key.
        QByteArray raw("Ed");
        raw.append(reinterpret_cast<const char *>(key_id.data()), 8);
        raw.append(reinterpret_cast<const char *>(public_key.data()), 32);
        return "untrusted comment: minisign public key " +
               QByteArray(reinterpret_cast<const char *>(key_id.data()), 8).toHex().toUpper() + "\n" +
               raw.toBase64() + "\n";
    }

    // The updater setting: the Base64 of the public key file.
    [[nodiscard]] QString configured_pubkey() const {
        return QString::fromLatin1(public_key_file().toBase64());
    }

    // The text of a .minisig file for `data` (prehashed "ED" form unless `legacy`).
    [[nodiscard]] QByteArray
    sign(const QByteArray &data, bool legacy = false,
         const QByteArray &trusted = "timestamp:1765870000\tfile:zev-update.run\thashed") const {
        // The prehashed form signs this 64-byte BLAKE2b hash; the legacy form signs the data
        // itself and leaves the hash unused.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(),
                           reinterpret_cast<const unsigned char *>(data.constData()),
                           static_cast<unsigned long long>(data.size()), nullptr, 0);
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        if (legacy) {
            crypto_sign_detached(signature.data(), nullptr,
                                 reinterpret_cast<const unsigned char *>(data.constData()),
                                 static_cast<unsigned long long>(data.size()), secret_key.data());
        } else {
            crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), secret_key.data());
        }
        QByteArray raw(legacy ? "Ed" : "ED");
        raw.append(reinterpret_cast<const char *>(key_id.data()), 8);
        raw.append(reinterpret_cast<const char *>(signature.data()), 64);
        // The second signature covers the 64 raw signature bytes followed by the trusted comment,
        // without the tag, the key id or the "trusted comment: " prefix, so a change to either
        // part breaks it.
        QByteArray global_message(reinterpret_cast<const char *>(signature.data()), 64);
        global_message += trusted;
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(global_message.constData()),
                             static_cast<unsigned long long>(global_message.size()), secret_key.data());
        return "untrusted comment: signature from the test key\n" + raw.toBase64() +
               "\ntrusted comment: " + trusted + "\n" +
               QByteArray(reinterpret_cast<const char *>(global.data()), 64).toBase64() + "\n";
    }
};
