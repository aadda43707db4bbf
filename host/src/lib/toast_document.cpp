/*
 * Both texts pass through the escaper before being joined with the fixed markup, so neither can
 * close its element or add another.
 */
#include "lib/toast_document.h"

namespace zev::lib {

QString xml_escape(const QString &text) {
    QString escaped = text;
    // For a<b this step changes nothing and the next gives a&lt;b; run last, it would give
    // a&amp;lt;b.
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    escaped.replace(u'\'', QStringLiteral("&apos;"));
    return escaped;
}

QString build_toast_document(const QString &title, const QString &body) {
    return QStringLiteral(
               R"(<toast launch="quen-focus"><visual><binding template="ToastGeneric"><text id="1">)") +
           xml_escape(title) + QStringLiteral(R"(</text><text id="2">)") + xml_escape(body) +
           QStringLiteral("</text></binding></visual></toast>");
}

} // namespace zev::lib
