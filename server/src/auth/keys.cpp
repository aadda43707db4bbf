/*
 * Creates and loads key files, and supplies the encodings, hashes and random identifiers built on
 * libsodium. load_or_create_key reaches an existing key in two ways: the file is there at the
 * start, or another process links its own first. Both end in read_key, which insists on the exact
 * size. No state is kept between calls.
 */
#include "auth/keys.h"

#include "startup_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zev::server::auth {

namespace {

std::vector<unsigned char> read_key(const std::filesystem::path &file, std::size_t size) {
    std::ifstream in{file, std::ios::binary};
    std::vector<unsigned char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stored.size() != size)
        throw startup_error(
            "zev-server: the key file " + file.string() + " holds " + std::to_string(stored.size()) +
            " bytes, not " + std::to_string(size) +
            ": it is damaged (a crash while it was written leaves it short). Delete it and start "
            "again to make a new key; every session signed with the old one has to sign in again.");
    return stored;
}

[[noreturn]] void cannot_write(const std::filesystem::path &file) {
    throw startup_error("zev-server: cannot write the key file " + file.string() + ": " +
                        std::strerror(errno) +
                        ". Check that the data folder is yours and the disk has room.");
}

// write() may take only part of the buffer, so each round goes on from `done`. A call interrupted
// by a signal is retried, while a return of 0 counts as failure, since looping on it might never
// end.
bool write_all(int fd, const std::vector<unsigned char> &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::vector<unsigned char> load_or_create_key(const std::filesystem::path &file, std::size_t size) {
    if (std::filesystem::exists(file))
        return read_key(file, size);

    std::vector<unsigned char> key(size);
    randombytes_buf(key.data(), key.size());
    // The temporary file shares the key's folder because link() cannot cross file systems.
    // mkostemp replaces the X characters in place, so from then on `temp` holds the real name.
    std::string temp = file.string() + ".new-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // 0600
    if (fd < 0)
        cannot_write(file);
    const bool written = write_all(fd, key) && ::fsync(fd) == 0;
    ::close(fd);
    // link() rather than rename(): when two services start on one folder at once, the second
    // must read the first one's key, never replace it.
    const bool placed = written && ::link(temp.c_str(), file.c_str()) == 0;
    // Saved at once because unlink() may change errno, and the value decides below between a lost
    // race and a real failure.
    const int link_errno = errno;
    ::unlink(temp.c_str());
    if (!placed) {
        // Another process placed its key first. It synced the file before linking it, so what is
        // read here is whole, and this process's own key is dropped.
        if (written && link_errno == EEXIST)
            return read_key(file, size);
        errno = link_errno;
        cannot_write(file);
    }
    // The new name must survive a crash too.
    if (const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return key;
}

std::string base64url_encode(std::string_view bytes) {
    const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length includes a terminating zero, which the resize below cuts off: 32 bytes need 44
    // places and give 43 characters.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                      bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

bool base64url_decode(std::string_view text, std::string &out) {
    out.assign(text.size(), '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    // Four characters decode to three bytes, so a buffer as long as the text is enough. Because
    // `end` is passed, libsodium reports where it stopped instead of failing on leftover
    // characters, hence the comparison that follows.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return false;
    if (end != text.data() + text.size())
        return false;
    out.resize(length);
    return true;
}

std::string random_uuid_v4() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    // Version and variant bits of a version 4 UUID: 0xab in byte 6 becomes 0x4b, and 0xff in byte
    // 8 becomes 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Dashes go before these bytes, giving groups of 8-4-4-4-12 digits, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0x0f]);
    }
    return out;
}

std::string random_link_secret() {
    std::string bytes(32, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return base64url_encode(bytes);
}

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    // One place more than the 64 digits, for the zero that sodium_bin2hex writes; pop_back removes
    // it.
    std::string out(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), digest.data(), digest.size());
    out.pop_back();
    return out;
}

} // namespace zev::server::auth
