/*
 * Creates the on-disk web engine profile for an identifier, after making its data and cache
 * directories and restricting both to their owner.
 */
#include "framework/web_profile.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcProfile, "zev.profile")

namespace zev::framework {

// `mkpath` also succeeds when the directory exists, so the mode is set again on each call, not
// just at creation.
bool ensure_private_directory(const QString &path) {
    if (!QDir().mkpath(path)) {
        return false;
    }
    // The profile holds the session token in web storage: nobody else may read it.
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

QString profile_folder(const QString &identifier) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           identifier;
}

std::unique_ptr<QWebEngineProfile> create_web_profile(const QString &identifier) {
    const auto data = profile_folder(identifier);
    const auto cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                       QLatin1Char('/') + identifier;
    // The empty check comes first so that no directory is touched: with an empty identifier the
    // paths would be the shared data and cache directories themselves, and their mode would be
    // changed.
    if (identifier.isEmpty() || !ensure_private_directory(data) || !ensure_private_directory(cache)) {
        qCCritical(lcProfile) << "cannot create the profile directories under" << data << "and" << cache;
        return nullptr;
    }
    // A profile constructed with a name keeps its data on disk; one without a name is off the
    // record.
    auto profile = std::make_unique<QWebEngineProfile>(identifier);
    profile->setPersistentStoragePath(data + QStringLiteral("/webengine"));
    profile->setCachePath(cache + QStringLiteral("/webengine"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    return profile;
}

} // namespace zev::framework
