/*
 * Parses minisign keys and signatures and checks a file against them with libsodium. The parsers
 * reduce text to fixed-size binary fields and return nullopt on any departure from the expected
 * layout, so the check works only with complete structures. Verification compares key ids, then
 * verifies the signature over the file or its hash, then the second signature over the trusted
 * comment; Valid needs all three to pass.
 */
#include "framework/services/minisign.h"

#include <QFile>
#include <QList>
#include <cstring>
#include <sodium.h>

namespace zev::framework::services {
namespace {

// Two bytes of algorithm mark, eight of key id, then the key: 42 in all. A signature has the same
// first ten bytes and 64 after them, 74 in all. The offsets 2 and 10 in the parsers follow from
// this.
constexpr qsizetype kKeyBytes = 2 + 8 + 32;
constexpr qsizetype kSignatureBytes = 2 + 8 + 64;
constexpr char kUntrusted[] = "untrusted comment:";
constexpr char kTrusted[] = "trusted comment: ";

// The static runs sodium_init once, and its result is kept for later calls. The function returns 1
// when the library was already initialised, so only a negative value is a failure.
bool ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Accepts LF and CRLF endings and drops blank lines at the end only: "a\r\n\n" gives the single
// line "a". Other white space stays in the lines, which matters for the trusted comment because
// its exact bytes are signed.
QList<QByteArray> lines_of(const QByteArray &text) {
    QList<QByteArray> lines;
    for (auto line : text.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Without the abort flag Qt skips characters outside the alphabet, and damaged text would still
// decode to something. White space around the text is allowed.
std::optional<QByteArray> strict_base64(const QByteArray &text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(const QByteArray &text) {
    auto lines = lines_of(text);
    if (!lines.isEmpty() && lines.first().startsWith(kUntrusted)) {
        lines.removeFirst();
    }
    // Exactly one line may remain once the optional comment is gone; empty text and extra lines
    // are both refused.
    if (lines.size() != 1) {
        return std::nullopt;
    }
    const auto raw = strict_base64(lines.first());
    if (!raw || raw->size() != kKeyBytes || !raw->startsWith("Ed")) {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw->constData() + 2, 8);
    std::memcpy(key.key.data(), raw->constData() + 10, 32);
    return key;
}

std::optional<MinisignPublicKey> parse_configured_public_key(const QString &base64_of_file) {
    const auto file = strict_base64(base64_of_file.toLatin1());
    if (!file) {
        return std::nullopt;
    }
    return parse_minisign_public_key(*file);
}

std::optional<MinisignSignature> parse_minisign_signature(const QByteArray &input) {
    auto text = input;
    // Text that does not open with the comment prefix is taken as Base64 of the whole file and
    // unwrapped once; from there both forms go the same way.
    if (!text.trimmed().startsWith(kUntrusted)) {
        const auto decoded = strict_base64(text);
        if (!decoded) {
            return std::nullopt;
        }
        text = *decoded;
    }
    const auto lines = lines_of(text);
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature.
    if (lines.size() != 4 || !lines.at(0).startsWith(kUntrusted) || !lines.at(2).startsWith(kTrusted)) {
        return std::nullopt;
    }
    const auto raw = strict_base64(lines.at(1));
    const auto global = strict_base64(lines.at(3));
    if (!raw || raw->size() != kSignatureBytes || !global || global->size() != 64) {
        return std::nullopt;
    }
    MinisignSignature signature;
    // The case of the second letter selects what was signed, so this flag decides how the file is
    // read during verification.
    if (raw->startsWith("ED")) {
        signature.prehashed = true;
    } else if (!raw->startsWith("Ed")) {
        return std::nullopt;
    }
    std::memcpy(signature.key_id.data(), raw->constData() + 2, 8);
    std::memcpy(signature.signature.data(), raw->constData() + 10, 64);
    // sizeof counts the closing NUL, hence the minus one: 18 - 1 = 17 characters of prefix are
    // cut, and the rest is kept byte for byte.
    signature.trusted_comment = lines.at(2).mid(qsizetype(sizeof(kTrusted) - 1));
    std::memcpy(signature.global_signature.data(), global->constData(), 64);
    return signature;
}

// Expects arguments that were already parsed, so it never returns Malformed. Unreadable also
// covers a failed start of libsodium.
SignatureCheck verify_minisign_file(const QString &path, const MinisignSignature &signature,
                                    const MinisignPublicKey &key) {
    if (!ensure_sodium()) {
        return SignatureCheck::Unreadable;
    }
    // Compared before the file is opened, so a signature by another key gets its own answer
    // instead of a plain mismatch.
    if (signature.key_id != key.key_id) {
        return SignatureCheck::ForeignKey;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return SignatureCheck::Unreadable;
    }
    bool file_ok = false;
    if (signature.prehashed) {
        crypto_generichash_state state;
        // No key and the largest output size, 64 bytes: this is the plain BLAKE2b-512 that the
        // prehashed form signs.
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            // Pieces of 1 MiB keep memory use constant for large files. A negative count is a read
            // error and must not pass for the end of the file, which is 0.
            const auto n = file.read(buffer.data(), buffer.size());
            if (n < 0) {
                return SignatureCheck::Unreadable;
            }
            if (n == 0) {
                break;
            }
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                      static_cast<unsigned long long>(n));
        }
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash_final(&state, hash.data(), hash.size());
        file_ok = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                              key.key.data()) == 0;
    } else {
        // The detached check needs the whole message in one block, so this form loads the entire
        // file. readAll cannot report a failure in its result, so error() is asked afterwards.
        const auto content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return SignatureCheck::Unreadable;
        }
        file_ok =
            crypto_sign_verify_detached(signature.signature.data(),
                                        reinterpret_cast<const unsigned char *>(content.constData()),
                                        static_cast<unsigned long long>(content.size()), key.key.data()) == 0;
    }
    if (!file_ok) {
        return SignatureCheck::Invalid;
    }
    // The trusted comment is signed too, so it cannot be swapped between packages.
    QByteArray global_message(reinterpret_cast<const char *>(signature.signature.data()), 64);
    global_message += signature.trusted_comment;
    // The signed message is the 64 signature bytes followed directly by the comment, without its
    // prefix or a line ending.
    const bool comment_ok = crypto_sign_verify_detached(
                                signature.global_signature.data(),
                                reinterpret_cast<const unsigned char *>(global_message.constData()),
                                static_cast<unsigned long long>(global_message.size()), key.key.data()) == 0;
    return comment_ok ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

QString describe(SignatureCheck check) {
    switch (check) {
    case SignatureCheck::Valid:
        return QStringLiteral("the signature is valid");
    case SignatureCheck::Malformed:
        return QStringLiteral("the update's signature cannot be read");
    case SignatureCheck::ForeignKey:
        return QStringLiteral("the update is signed with another key than this program's");
    case SignatureCheck::Invalid:
        return QStringLiteral("the update's signature does not match the package");
    case SignatureCheck::Unreadable:
        return QStringLiteral("the downloaded update could not be read");
    }
    return {};
}

} // namespace zev::framework::services
