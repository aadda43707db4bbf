/*
 * Reads, replaces and probes files through folder descriptors instead of whole paths. The three
 * public functions first walk to the parent folder, then name the file relative to that
 * descriptor, so a folder renamed or swapped in the meantime cannot redirect the later calls.
 * Descriptors close when their owner goes out of scope, on early error returns too. A failed
 * call's errno is copied or turned into text before a later call can overwrite it.
 */
#include "platform/file_access.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zev::platform {
namespace {

// Owns one file descriptor.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    // The source is left with -1, which its destructor skips, so a descriptor is closed once.
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept {
        // The old descriptor moves into the other object and is closed when that one is destroyed.
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

QString system_error(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder of `path` and the file's name in it. The folder is reached one component at a time
// from "/", refusing links, so the descriptor is the folder that was checked.
struct Parent {
    Fd folder;
    QByteArray name;
    QString error;
};

Parent open_parent(const QString &path) {
    // "/srv/a/b.txt" splits into srv, a and b.txt; the last becomes the name and the others are
    // opened in turn. "/" leaves no parts and is refused, as is a relative path.
    auto parts = path.split(u'/', Qt::SkipEmptyParts);
    if (!path.startsWith(u'/') || parts.isEmpty()) {
        return {.folder = Fd(), .name = {}, .error = QStringLiteral("not a path to a file")};
    }
    const auto name = QFile::encodeName(parts.takeLast());
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const auto &part : parts) {
        const int next = folder.valid() ? ::openat(folder.get(), QFile::encodeName(part).constData(),
                                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                        : -1;
        // Saved before the assignment below, which closes the previous folder and may change
        // errno.
        const int error = errno;
        folder = Fd(next);
        if (!folder.valid()) {
            // A link opened with O_NOFOLLOW | O_DIRECTORY fails with ENOTDIR or ELOOP.
            const bool link = error == ELOOP || error == ENOTDIR;
            return {.folder = Fd(),
                    .name = {},
                    .error = link ? QStringLiteral("a folder on the path is no longer a folder")
                                  : system_error(error)};
        }
    }
    return {.folder = std::move(folder), .name = name, .error = {}};
}

bool write_all(int fd, const QByteArray &data) {
    qsizetype written = 0;
    while (written < data.size()) {
        // A write may take only part of the data: if 4 of 10 bytes go out, the next pass starts at
        // offset 4 with 6 left.
        const auto n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += n;
    }
    return true;
}

} // namespace

std::optional<QString> replace_file(const QString &path, const QByteArray &data) {
    auto parent = open_parent(path);
    if (!parent.folder.valid()) {
        return parent.error;
    }
    // Borrowed from parent, which must stay alive until the last call that uses it.
    const int dir = parent.folder.get();
    // A fresh name beside the target, created exclusively: nothing already there is opened.
    QByteArray temporary;
    Fd file;
    int error = 0;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        // At most 84 bytes (1 + 64 + 1 + 13 + 5), so a long target name cannot push the temporary
        // one past the usual 255-byte limit.
        temporary = "." + parent.name.left(64) + "." +
                    QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".part";
        // 0666 as any new file: the user's umask decides, as for every other program's files.
        const int fd =
            ::openat(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = errno;
        file = Fd(fd);
        // Only a name collision is worth another random name; other errors would just repeat.
        if (!file.valid() && error != EEXIST) {
            break;
        }
    }
    if (!file.valid()) {
        return system_error(error);
    }
    struct stat existing {};
    if (::fstatat(dir, parent.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        ::fchmod(file.get(), existing.st_mode & 07777);
    }
    // The order matters: the data is flushed to disk before the rename makes it visible under the
    // target name, and a failure at one step skips the rest.
    if (!write_all(file.get(), data) || ::fsync(file.get()) != 0 ||
        ::renameat(dir, temporary.constData(), dir, parent.name.constData()) != 0) {
        // Taken before the clean-up, since unlinkat can set errno itself.
        const auto failure = system_error(errno);
        ::unlinkat(dir, temporary.constData(), 0);
        return failure;
    }
    return std::nullopt;
}

std::optional<QString> read_file(const QString &path, QByteArray &data) {
    auto parent = open_parent(path);
    if (!parent.folder.valid()) {
        return parent.error;
    }
    const int fd = ::openat(parent.folder.get(), parent.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    const Fd file(fd);
    if (!file.valid()) {
        return error == ELOOP ? QStringLiteral("the file is a symbolic link") : system_error(error);
    }
    QFile reader;
    // The descriptor stays with the Fd above; if QFile closed it too, it would be closed twice.
    if (!reader.open(file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return reader.errorString();
    }
    data = reader.readAll();
    return std::nullopt;
}

bool file_exists(const QString &path) {
    // False also covers a folder that cannot be opened, so it does not prove the file is absent.
    auto parent = open_parent(path);
    struct stat info {};
    return parent.folder.valid() &&
           ::fstatat(parent.folder.get(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace zev::platform
