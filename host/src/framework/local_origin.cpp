/*
 * Builds URLs on the host's own origin and recognises them, from one scheme and one host name.
 */
#include "framework/local_origin.h"

namespace zev::framework {

QString local_origin() {
    return QStringLiteral("%1://%2").arg(QLatin1String(kLocalScheme), QLatin1String(kLocalHost));
}

QUrl local_url(const QString &path) {
    QUrl url;
    url.setScheme(QLatin1String(kLocalScheme));
    url.setHost(QLatin1String(kLocalHost));
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url;
}

bool is_local_origin(const QUrl &url) {
    // Port -1 means none was given, so the same host with an explicit port is not local.
    return url.scheme() == QLatin1String(kLocalScheme) && url.host() == QLatin1String(kLocalHost) &&
           url.port() == -1 && url.userInfo().isEmpty();
}

} // namespace zev::framework
