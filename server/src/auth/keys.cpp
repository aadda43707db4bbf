#include "auth/keys.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zev::server::auth {

void ensure_private_dir(const std::filesystem::path &dir)
{
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::vector<unsigned char> load_or_create_key(const std::filesystem::path &file, std::size_t size)
{
    std::vector<unsigned char> key(size);
    if (std::ifstream in{file, std::ios::binary}) {
        std::vector<unsigned char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (stored.size() != size)
            throw std::runtime_error("key file " + file.string() + " has the wrong size");
        return stored;
    }
    randombytes_buf(key.data(), key.size());
    // O_EXCL: two servers started on one data directory must not both write a key.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return load_or_create_key(file, size);
        throw std::runtime_error("cannot create key file " + file.string());
    }
    const auto written = ::write(fd, key.data(), key.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(key.size())) {
        std::remove(file.c_str());
        throw std::runtime_error("cannot write key file " + file.string());
    }
    return key;
}

std::string base64url_encode(std::string_view bytes)
{
    const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                      variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

bool base64url_decode(std::string_view text, std::string &out)
{
    out.assign(text.size(), '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return false;
    if (end != text.data() + text.size())
        return false;
    out.resize(length);
    return true;
}

std::string random_uuid_v4()
{
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0x0f]);
    }
    return out;
}

std::string sha256_hex(std::string_view bytes)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    std::string out(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), digest.data(), digest.size());
    out.pop_back();
    return out;
}

} // namespace zev::server::auth
