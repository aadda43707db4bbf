#pragma once

#include <QString>

namespace zev::platform {

// Servers with the "body-markup" capability read a notification's body as a small HTML subset; a
// toast's text is plain and must appear as typed, so it is escaped for them. The summary is never
// markup.
[[nodiscard]] inline QString notification_body_text(const QString &body, bool server_reads_markup) {
    if (!server_reads_markup) {
        return body;
    }
    QString escaped = body;
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

} // namespace zev::platform
