#include "framework/services/http_headers.h"

#include <QRegularExpression>
#include <QSet>

namespace zev::framework::services {

bool is_http_token(const QString &text) {
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return token.match(text).hasMatch();
}

namespace {

// Hop-by-hop headers (RFC 9110 section 7.6.1, with the older Keep-Alive, Proxy-Connection and
// Trailers), the target host, and the framing of the body.
const QSet<QString> &host_owned_headers() {
    static const QSet<QString> names{
        QStringLiteral("host"),
        QStringLiteral("connection"),
        QStringLiteral("keep-alive"),
        QStringLiteral("proxy-connection"),
        QStringLiteral("transfer-encoding"),
        QStringLiteral("te"),
        QStringLiteral("trailer"),
        QStringLiteral("trailers"),
        QStringLiteral("upgrade"),
        QStringLiteral("proxy-authorization"),
        QStringLiteral("proxy-authenticate"),
        QStringLiteral("content-length"),
        QStringLiteral("expect"),
    };
    return names;
}

} // namespace

std::optional<QString> header_refusal(const QString &name, const QString &value) {
    if (!is_http_token(name)) {
        return QStringLiteral("not a header name");
    }
    if (host_owned_headers().contains(name.toLower())) {
        return QStringLiteral("%1 is set by the host").arg(name);
    }
    for (const auto c : value) {
        const auto u = c.unicode();
        // A line break or NUL would end the header early, and no other control character
        // belongs in a field value.
        if ((u < 0x20 && u != u'\t') || u == 0x7f) {
            return QStringLiteral("the value of %1 has a character a header cannot carry").arg(name);
        }
    }
    return std::nullopt;
}

} // namespace zev::framework::services
