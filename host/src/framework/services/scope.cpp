/*
 * Decides whether a URL or a file path falls under the allow and deny patterns of a scope. URLs
 * are parsed and compared part by part; paths are first brought to a physical form with folder
 * links followed, then compared with roots resolved likewise. In both cases a matching deny beats
 * a matching allow, and input that cannot be parsed or resolved is refused. path_in_scope hands
 * back the resolved path, so a caller can go on with the very form that was checked.
 */
#include "framework/services/scope.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zev::framework::services {
namespace {

// "host" matches itself, "*.host" every name below it, "*" any host.
bool host_matches(const QString &host, const QString &pattern) {
    if (pattern == u"*") {
        return !host.isEmpty();
    }
    if (pattern.startsWith(u"*.")) {
        // Keeping the dot in the suffix ties the match to a label boundary: for "*.example.org"
        // the suffix is ".example.org", so "a.example.org" matches while "example.org" and
        // "badexample.org" do not.
        const auto suffix = pattern.mid(1); // ".host"
        return host.size() > suffix.size() && host.endsWith(suffix, Qt::CaseInsensitive);
    }
    return !pattern.isEmpty() && host.compare(pattern, Qt::CaseInsensitive) == 0;
}

bool any_url_matches(const QUrl &url, const std::vector<QJsonObject> &values) {
    for (const auto &value : values) {
        const auto pattern = value.value(u"url").toString();
        if (!pattern.isEmpty() && url_matches_pattern(url, pattern)) {
            return true;
        }
    }
    return false;
}

// -1 for other schemes can never equal a port named in a pattern, since those start at 1.
int default_port(const QString &scheme) {
    if (scheme.compare(u"https", Qt::CaseInsensitive) == 0) {
        return 443;
    }
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 ? 80 : -1;
}

// True only strictly below root, not for root itself. The slash required after the prefix keeps
// "/data/ab" out of "/data/a".
bool path_is_within(const QString &path, const QString &root) {
    if (root.isEmpty()) {
        return false;
    }
    // "/" already ends in the separator, so the general test would look for a second slash and
    // reject "/etc".
    if (root == u"/") {
        return path.size() > 1;
    }
    return path.size() > root.size() && path.startsWith(root) && path.at(root.size()) == u'/';
}

} // namespace

bool url_matches_pattern(const QUrl &url, const QString &pattern) {
    if (!url.isValid() || url.isRelative()) {
        return false;
    }
    const auto colon = pattern.indexOf(u':');
    if (colon <= 0) {
        return false;
    }
    const auto scheme = pattern.left(colon);
    if (url.scheme().compare(scheme, Qt::CaseInsensitive) != 0) {
        return false;
    }
    const auto rest = pattern.mid(colon + 1);
    if (!rest.startsWith(u"//")) {
        // "mailto:*", "tel:*": the scheme decides; any other opaque pattern must match whole.
        return rest == u"*" || url.toString(QUrl::FullyEncoded).mid(colon + 1) == rest;
    }
    // Hierarchical: "//" host-pattern with an optional ":port", then "*" (any path and query, and
    // any port unless one is named) or nothing.
    auto authority = rest.mid(2);
    bool any_tail = false;
    if (authority.endsWith(u'*') && authority != u"*") {
        authority.chop(1);
        any_tail = true;
    } else if (authority == u"*") {
        any_tail = true;
    }
    std::optional<int> port;
    // Runs after the star is gone: "example.org:8443*" has become "example.org:8443", which splits
    // into port 8443 and host "example.org".
    if (const auto port_colon = authority.lastIndexOf(u':'); port_colon >= 0) {
        const auto digits = authority.mid(port_colon + 1);
        bool ok = false;
        const auto number = digits.toInt(&ok);
        // toInt accepts a sign, as in "+80", so the first character must be a digit as well.
        if (!ok || digits.isEmpty() || !digits.front().isDigit() || number <= 0 || number > 65535) {
            return false;
        }
        port = number;
        authority.truncate(port_colon);
    }
    if (authority.contains(u'/') || authority.contains(u'@') || authority.contains(u':')) {
        return false; // the scopes this host ships never name paths or users
    }
    if (!url.userInfo().isEmpty()) {
        return false; // "https://storage@elsewhere" is never the storage host
    }
    if (!host_matches(url.host(QUrl::FullyEncoded), authority)) {
        return false;
    }
    if (port && url.port(default_port(url.scheme())) != *port) {
        return false;
    }
    if (any_tail) {
        return true;
    }
    const auto path = url.path();
    // Without a closing "*" the pattern stands for the bare origin: no path beyond "/", no query
    // and no fragment. If the pattern names no port, the URL must not carry one either.
    return (port || url.port() == -1) && (path.isEmpty() || path == u"/") && !url.hasQuery() &&
           !url.hasFragment();
}

bool url_in_scope(const QString &url_text, const std::vector<const context::ScopeRules *> &scopes) {
    // Strict mode makes malformed text invalid, where the default mode would try to repair it.
    const QUrl url(url_text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return false;
    }
    bool allowed = false;
    for (const auto *rules : scopes) {
        if (rules == nullptr) {
            continue;
        }
        // The loop goes on after an allow match, because a later rule set may still deny the URL.
        // With no rule sets at all the answer is false.
        if (any_url_matches(url, rules->deny)) {
            return false;
        }
        allowed = allowed || any_url_matches(url, rules->allow);
    }
    return allowed;
}

ScopeFolders ScopeFolders::from_system() {
    return {
        .download = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        .document = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        .desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
        .home = QDir::homePath(),
    };
}

namespace {

// Walks down from the root one component at a time. At a link the walk moves to its canonical
// target and appends the remaining parts there: if "/a/link" leads to "/b", then "/a/link/f"
// becomes "/b/f". Components that do not exist are appended as they are, so a file yet to be
// created resolves too.
std::optional<QString> physical_path(const QString &path, bool follow_last_link) {
    if (path.isEmpty() || path.contains(QChar(u'\0')) || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    const auto parts = QDir::fromNativeSeparators(path).split(u'/', Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral(".."))) {
        return std::nullopt;
    }
    QString current = QStringLiteral("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto next = current == u"/" ? current + parts[i] : current + u'/' + parts[i];
        const bool last = i + 1 == parts.size();
        const QFileInfo info(next);
        if (info.isSymLink() && (!last || follow_last_link)) {
            const auto target = info.canonicalFilePath();
            if (target.isEmpty()) {
                return std::nullopt; // dangling: it would lead wherever its text says
            }
            current = target;
        } else {
            current = next;
        }
    }
    return current;
}

} // namespace

std::optional<QString> resolve_path(const QString &path) {
    return physical_path(path, false);
}

std::optional<QString> resolve_folder(const QString &path) {
    return physical_path(path, true);
}

std::optional<QString> path_in_scope(const QString &path, const context::ScopeRules &rules,
                                     const ScopeFolders &folders) {
    const auto resolved = resolve_path(path);
    if (!resolved) {
        return std::nullopt;
    }
    const auto expand = [&folders](const QString &pattern) -> std::optional<std::pair<QString, bool>> {
        struct Variable {
            const char16_t *name;
            const QString *folder;
        };
        const Variable variables[] = {{u"$DOWNLOAD", &folders.download},
                                      {u"$DOCUMENT", &folders.document},
                                      {u"$DESKTOP", &folders.desktop},
                                      {u"$HOME", &folders.home}};
        for (const auto &variable : variables) {
            const QString name = QString::fromUtf16(variable.name);
            if (!pattern.startsWith(name)) {
                continue;
            }
            const auto tail = pattern.mid(name.size());
            if (tail != u"" && tail != u"/**") {
                return std::nullopt;
            }
            // The root is resolved with its last link followed; if the home folder were itself a
            // link, its unresolved name would not be a prefix of the resolved path.
            const auto root = resolve_folder(*variable.folder);
            if (!root) {
                return std::nullopt;
            }
            return std::make_pair(*root, tail == u"/**");
        }
        return std::nullopt;
    };
    const auto matches = [&](const std::vector<QJsonObject> &values) {
        for (const auto &value : values) {
            const auto pattern = expand(value.value(u"path").toString());
            if (!pattern) {
                continue;
            }
            const auto &[root, below] = *pattern;
            if (below ? path_is_within(*resolved, root) : *resolved == root) {
                return true;
            }
        }
        return false;
    };
    if (matches(rules.deny) || !matches(rules.allow)) {
        return std::nullopt;
    }
    return resolved;
}

} // namespace zev::framework::services
