/*
 * Creates the service's self-signed TLS certificate and key, keeps them in the data folder, and
 * computes the fingerprints clients can pin. load_or_create takes a file lock and calls
 * write_self_signed only if either file is missing; each file is then replaced by way of a
 * temporary one. The fingerprint functions read the certificate back from disk, so they describe
 * what is stored there. Failures of OpenSSL or of writing leave through fail as a runtime_error,
 * and the smart pointers release what was built so far.
 */
#include "http/tls_certificate.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace zev::server::tls {
namespace {

// Makes an OpenSSL free function part of the type, so the owning pointers below need no stored
// deleter and stay the size of a raw pointer.
template <auto free_function> struct openssl_deleter {
    template <class T> void operator()(T *pointer) const { free_function(pointer); }
};
using key_ptr = std::unique_ptr<EVP_PKEY, openssl_deleter<EVP_PKEY_free>>;
using certificate_ptr = std::unique_ptr<X509, openssl_deleter<X509_free>>;
using bio_ptr = std::unique_ptr<BIO, openssl_deleter<BIO_free>>;
using bignum_ptr = std::unique_ptr<BIGNUM, openssl_deleter<BN_free>>;
using extension_ptr = std::unique_ptr<X509_EXTENSION, openssl_deleter<X509_EXTENSION_free>>;

// Trust in this certificate comes from its pinned fingerprint, never from its dates; a long life
// keeps a development set-up from breaking on a calendar day.
constexpr long validity_days = 3650;

[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error("TLS certificate: " + what);
}

// The bytes belong to the BIO, so they are copied out before it is freed.
std::string bio_text(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void add_extension(X509 *certificate, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, as it signs itself. "hash" for the key
    // identifier is computed from the subject given here, so the public key must be set first.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    extension_ptr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the local extension is still ours to free; -1 appends it.
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1)
        fail(std::string("cannot add the extension ") + value);
}

void set_random_serial(X509 *certificate) {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        fail("no random serial");
    // Clearing the top bit also keeps the encoding at 16 bytes, within the 20 that X.509 allows
    // for a serial.
    bytes[0] &= 0x7f; // a positive number
    bignum_ptr serial(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!serial || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)))
        fail("cannot set the serial");
}

struct pem_pair {
    std::string certificate;
    std::string key;
};

pem_pair make_self_signed() {
    key_ptr key(EVP_EC_gen("P-256"));
    certificate_ptr certificate(X509_new());
    if (!key || !certificate)
        fail("cannot make a key");
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    set_random_serial(certificate.get());
    // Starts an hour in the past, so a client whose clock runs slightly behind does not see a
    // certificate that is not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validity_days * 24 * 60 * 60);
    X509_set_pubkey(certificate.get(), key.get());
    auto *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("ZEV local service"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    // Issuer equal to subject is what makes the certificate self-issued; the names must be
    // complete by now.
    X509_set_issuer_name(certificate.get(), name);
    add_extension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(certificate.get(), NID_ext_key_usage, "serverAuth");
    // Clients check the address they dialled against this list and not the CN, so a service
    // reached under another name or IP would need an entry here.
    add_extension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(certificate.get(), NID_subject_key_identifier, "hash");
    // Last, because the signature covers all the fields above. X509_sign returns the signature's
    // size, so 0 means failure.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        fail("cannot sign the certificate");

    bio_ptr certificate_pem(BIO_new(BIO_s_mem()));
    bio_ptr key_pem(BIO_new(BIO_s_mem()));
    if (!certificate_pem || !key_pem || PEM_write_bio_X509(certificate_pem.get(), certificate.get()) != 1 ||
        PEM_write_bio_PrivateKey(key_pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("cannot encode the certificate");
    return {bio_text(certificate_pem.get()), bio_text(key_pem.get())};
}

// A rename survives a power cut only once its folder is synced. This is best effort: a folder that
// cannot be opened is skipped.
void sync_folder(const std::filesystem::path &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void write_file_replacing(const std::filesystem::path &file, std::string_view bytes, mode_t mode) {
    auto temporary = file;
    temporary += ".new";
    ::unlink(temporary.c_str()); // left by a crash
    // O_EXCL insists on a new file, so mode applies from the first byte; open ignores the mode of
    // a file that already exists.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail("cannot create " + temporary.string() + ": " + std::strerror(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        const auto result = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (result <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            // fail throws and the descriptor is a plain int, so closing and unlinking have to
            // happen before it.
            fail("cannot write " + temporary.string());
        }
        written += static_cast<std::size_t>(result);
    }
    // Synced before the rename, or a crash could leave the final name on a file whose bytes never
    // reached the disk.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail("cannot write " + file.string());
    }
    sync_folder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
}

certificate_ptr read_certificate(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The BIO reads pem in place without copying, so pem has to outlive it. A missing file gives
    // an empty string here and ends in the same error as bad PEM.
    bio_ptr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    certificate_ptr certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate)
        fail(file.string() + " is not a PEM certificate");
    return certificate;
}

// A DER encoding made by one of OpenSSL's i2d functions.
struct der_bytes {
    // Must start as null: i2d then allocates the buffer itself and stores its address here. The
    // destructor frees it, hence no copies.
    unsigned char *data = nullptr;
    int size = 0;
    der_bytes() = default;
    der_bytes(const der_bytes &) = delete;
    der_bytes &operator=(const der_bytes &) = delete;
    ~der_bytes() { OPENSSL_free(data); }
};

std::array<unsigned char, 32> sha256(const der_bytes &der) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // i2d reports failure with a size of zero or less, caught here before the cast to an unsigned
    // size.
    if (der.size <= 0 || EVP_Digest(der.data, static_cast<std::size_t>(der.size), digest.data(), &length,
                                    EVP_sha256(), nullptr) != 1)
        fail("cannot hash the certificate");
    return digest;
}

// Holds an exclusive lock on a file for the object's life.
class folder_lock {
  public:
    explicit folder_lock(const std::filesystem::path &file)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        // Blocks until the holder lets go. The lock belongs to this open descriptor, so closing it
        // in the destructor releases it, and a copy would close it twice.
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            fail("cannot lock " + file.string());
    }
    ~folder_lock() { ::close(fd_); }
    folder_lock(const folder_lock &) = delete;
    folder_lock &operator=(const folder_lock &) = delete;

  private:
    int fd_;
};

} // namespace

// Makes a new key each time, so both fingerprints change and clients that pinned the old ones must
// be updated. Takes no lock itself.
void write_self_signed(const certificate_files &files) {
    const auto pair = make_self_signed();
    // The key first: a certificate on disk never lacks its key after a crash.
    write_file_replacing(files.key, pair.key, 0600);
    write_file_replacing(files.certificate, pair.certificate, 0644);
}

certificate_files load_or_create(const std::filesystem::path &data_dir) {
    certificate_files files{data_dir / "tls.crt", data_dir / "tls.key"};
    // Taken before the existence check: a second process starting at the same time waits here,
    // then finds both files and uses them.
    const folder_lock lock(data_dir / "tls.lock");
    // Either file missing replaces the pair. That covers a crash between the two writes, which
    // leaves a key without its certificate. Contents are not examined.
    if (!std::filesystem::exists(files.certificate) || !std::filesystem::exists(files.key))
        write_self_signed(files);
    return files;
}

// Hashes the whole certificate in DER form, so any change to it, even new dates, changes the
// result. The 32 bytes give 64 lower-case digits: 0xa7 becomes "a7".
std::string certificate_sha256_hex(const std::filesystem::path &certificate) {
    const auto parsed = read_certificate(certificate);
    der_bytes der;
    der.size = i2d_X509(parsed.get(), &der.data);
    const auto digest = sha256(der);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const auto byte : digest) {
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0x0f]);
    }
    return out;
}

// Hashes only the public key structure, so a certificate reissued for the same key would keep this
// value.
std::string public_key_sha256_base64(const std::filesystem::path &certificate) {
    const auto parsed = read_certificate(certificate);
    der_bytes der;
    der.size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(parsed.get()), &der.data);
    const auto digest = sha256(der);
    // 32 bytes encode to 11 groups of 4, 44 characters, and EVP_EncodeBlock adds a zero byte: 45
    // of the 48. The returned length leaves that zero out.
    std::array<unsigned char, 48> encoded{};
    const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
    return std::string(reinterpret_cast<const char *>(encoded.data()), static_cast<std::size_t>(length));
}

} // namespace zev::server::tls
