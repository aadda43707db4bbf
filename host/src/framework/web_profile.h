#pragma once

#include <QString>
#include <QWebEngineProfile>
#include <memory>

namespace zev::framework {

// Makes `path` (and its missing parents) and restricts it to its owner; false on failure.
[[nodiscard]] bool ensure_private_directory(const QString &path);

// The folder of the persistent web profile: the identifier under the XDG data directory.
[[nodiscard]] QString profile_folder(const QString &identifier);

// The persistent web profile of the application (storage under the XDG data directory, cache
// under the XDG cache directory, both private to the user); nullptr when they cannot be made.
[[nodiscard]] std::unique_ptr<QWebEngineProfile> create_web_profile(const QString &identifier);

} // namespace zev::framework
