/*
 * Stores each blob as one file named by its id, in a subfolder named by the id's first two
 * characters. is_blob_id stands before each path built from an id: path_of throws on a bad one,
 * while read, exists and remove check first and treat it as a blob that is not there. The object
 * holds only the root path, so calls share no state but the file system.
 */
#include "blobs/blob_files.h"

#include "auth/keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace zev::server::blobs {

namespace {

// Blob folders are as private as the data folder they live in.
void ensure_private_dir(const std::filesystem::path &dir)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(dir, ignored))
        return;
    // Only a folder made here gets its permissions set; one that already exists keeps what it has.
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

void write_all(int fd, std::string_view bytes)
{
    // A partial write drops the bytes already taken from the front of the view, and the loop sends
    // the rest.
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("blob write failed");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

blob_files::blob_files(std::filesystem::path root) : root_(std::move(root)) { ensure_private_dir(root_); }

bool blob_files::is_blob_id(std::string_view id)
{
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The dashes of the 8-4-4-4-12 form. Slashes and dots fail this test, so an id cannot lead
        // out of the root. The version digit is not checked.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !is_lower_hex(id[i]))
            return false;
    }
    return true;
}

std::filesystem::path blob_files::path_of(std::string_view id) const
{
    if (!is_blob_id(id))
        throw std::invalid_argument("not a blob id");
    // An id starting with 3f lands in root/3f/, so blobs spread over at most 256 subfolders.
    return root_ / std::string(id.substr(0, 2)) / std::string(id);
}

void blob_files::write(std::string_view id, std::string_view bytes) const
{
    const auto target = path_of(id);
    ensure_private_dir(target.parent_path());
    auto temporary = target;
    // The random suffix gives two writers of the same id a file each, and the last rename wins.
    // Staying in the target's folder keeps the rename within one file system, where it replaces
    // the old file in one step.
    temporary += ".part-" + auth::random_uuid_v4();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create a blob file");
    try {
        write_all(fd, bytes);
        if (::fsync(fd) != 0)
            throw std::runtime_error("blob sync failed");
    } catch (...) {
        ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    ::close(fd);
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot store a blob file");
    }
}

std::optional<std::string> blob_files::read(std::string_view id) const
{
    if (!is_blob_id(id))
        return std::nullopt;
    std::ifstream in{path_of(id), std::ios::binary};
    if (!in)
        return std::nullopt;
    // An empty file gives an empty string, which is distinct from the nullopt of a missing blob.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool blob_files::exists(std::string_view id) const
{
    std::error_code ignored;
    return is_blob_id(id) && std::filesystem::is_regular_file(path_of(id), ignored);
}

void blob_files::remove(std::string_view id) const noexcept
{
    // Needed before path_of, whose exception would end the process in a noexcept function.
    if (!is_blob_id(id))
        return;
    std::error_code ignored;
    std::filesystem::remove(path_of(id), ignored);
}

void blob_files::clear() const
{
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(root_, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace zev::server::blobs
