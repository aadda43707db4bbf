/*
 * Checks or creates the data folder and reports each refusal as a startup_error with a readable
 * reason. A missing folder is created and accepted at once, while an existing one has to pass
 * three checks in turn: it is a folder, it belongs to the effective user, and neither group nor
 * others may write to it.
 */
#include "store/data_dir.h"

#include "startup_error.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zev::server::store {
namespace {

std::string advice() {
    return "Keys and the database must live in a folder of your own: choose one that does not exist yet "
           "(the service creates it private) with --data DIR.";
}

} // namespace

void prepare_data_dir(const std::filesystem::path &dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        // Only "does not exist" leads to creation. Other failures, such as a parent that may not
        // be searched, say nothing about whether the folder is there.
        if (errno != ENOENT)
            throw startup_error("zev-server: cannot use the data folder " + dir.string() + ": " +
                                std::strerror(errno));
        // The error code is not looked at: if a parent could not be made, the mkdir below fails
        // too and its errno gives the reason. Parents get default permissions, only the last
        // folder is made private.
        std::error_code ec;
        if (dir.has_parent_path())
            std::filesystem::create_directories(dir.parent_path(), ec);
        // mkdir succeeds only when it made the folder itself, so the chmod never touches a folder
        // that was there before.
        if (::mkdir(dir.c_str(), 0700) == 0) {
            // mkdir applies the umask; the folder must end up private whatever it is.
            ::chmod(dir.c_str(), 0700);
            return;
        }
        if (errno == EEXIST) // made by someone else meanwhile: judge it like any existing folder
            return prepare_data_dir(dir);
        throw startup_error("zev-server: cannot create the data folder " + dir.string() + ": " +
                            std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode))
        throw startup_error("zev-server: the data folder " + dir.string() + " is not a folder. " + advice());
    if (info.st_uid != ::geteuid())
        throw startup_error("zev-server: the data folder " + dir.string() + " belongs to another user (uid " +
                            std::to_string(info.st_uid) + "). " + advice());
    // Only write bits count: mode 0755 passes, 0775 is refused for its group bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw startup_error("zev-server: the data folder " + dir.string() +
                            " is shared: other users may write to it. " + advice());
}

} // namespace zev::server::store
