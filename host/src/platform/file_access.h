#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zev::platform {

// Files the page may touch, at physical paths (no symbolic link among the folders). Every folder
// is opened again on the way down without following links, so a folder swapped for a link after
// the path was checked stops the call instead of leading elsewhere. One definition per OS
// (linux/file_access_linux.cpp here).

// Writes `data` to a new file beside `path` and renames it over the path: a link at the path is
// replaced, never followed, and a failed write leaves the old file whole. An existing file keeps
// its permissions. Empty on success, else why it failed.
[[nodiscard]] std::optional<QString> replace_file(const QString &path, const QByteArray &data);

// Reads the whole file; a link at the path is refused. Empty on success, else why it failed.
[[nodiscard]] std::optional<QString> read_file(const QString &path, QByteArray &data);

// Whether something (a link included, which is not followed) exists at the path.
[[nodiscard]] bool file_exists(const QString &path);

} // namespace zev::platform
