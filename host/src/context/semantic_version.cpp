/*
 * Converts between version text and SemanticVersion: parse() accepts only text that matches the
 * whole pattern, and to_string() joins the parts again.
 */
#include "context/app_context.h"

#include <QRegularExpression>

namespace zev::context {

std::optional<SemanticVersion> SemanticVersion::parse(const QString &text) {
    // SemVer 2.0: numeric parts without leading zeros, optional pre-release and build metadata.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?)"
        R"((?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    SemanticVersion version;
    bool ok_major = false;
    bool ok_minor = false;
    bool ok_patch = false;
    // The pattern puts no limit on the digits, so the conversion can still fail:
    // 18446744073709551616 is one more than 64 bits hold.
    version.major = match.captured(1).toULongLong(&ok_major);
    version.minor = match.captured(2).toULongLong(&ok_minor);
    version.patch = match.captured(3).toULongLong(&ok_patch);
    if (!ok_major || !ok_minor || !ok_patch) {
        return std::nullopt; // a part beyond 64 bits
    }
    // An absent group is captured as an empty string, which to_string() takes as "leave out the
    // sign". "1.2.3-rc.1+5" gives pre "rc.1" and build "5".
    version.pre = match.captured(4);
    version.build = match.captured(5);
    return version;
}

QString SemanticVersion::to_string() const {
    auto text = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (!pre.isEmpty()) {
        text += QLatin1Char('-') + pre;
    }
    if (!build.isEmpty()) {
        text += QLatin1Char('+') + build;
    }
    return text;
}

} // namespace zev::context
