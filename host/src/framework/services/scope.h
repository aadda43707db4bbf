#pragma once

#include "context/permission_list.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace zev::framework::services {

// URL scopes hold patterns such as "https://host*", "https://*.host*" and "mailto:*". They are
// matched on the parsed URL, component by component, not as text: "https://host.evil.example",
// "https://host@evil.example" and "https://evilhost" never match "https://host*".
[[nodiscard]] bool url_matches_pattern(const QUrl &url, const QString &pattern);

// Allowed when a "url" value of `allow` matches and no "url" value of `deny` does. An invalid
// or relative URL never matches.
[[nodiscard]] bool url_in_scope(const QString &url_text,
                                const std::vector<const context::ScopeRules *> &scopes);

// The folders that the "$NAME" variables of path scopes stand for.
struct ScopeFolders {
    QString download;
    QString document;
    QString desktop;
    QString home;

    // The user's folders as the desktop names them (XDG user directories on Linux).
    [[nodiscard]] static ScopeFolders from_system();
};

// The physical form of an absolute path of a file: every symbolic link among its folders followed
// to where it leads, each existing component checked. The last component stays as it is: a link
// there is the file itself, which a write replaces and a read refuses, and never a way elsewhere.
// nullopt for a relative or empty path, a NUL character, a "." or ".." component (a ".." after a
// missing folder is where link checks used to be skipped) or a dangling link among the folders.
[[nodiscard]] std::optional<QString> resolve_path(const QString &path);

// The same for a folder of the scope: a link as the last component is followed too.
[[nodiscard]] std::optional<QString> resolve_folder(const QString &path);

// Whether the resolved form of `path` is allowed by the path values ("$HOME", "$HOME/**", ...)
// of `rules`. Returns the resolved path when it is.
[[nodiscard]] std::optional<QString> path_in_scope(const QString &path, const context::ScopeRules &rules,
                                                   const ScopeFolders &folders);

} // namespace zev::framework::services
