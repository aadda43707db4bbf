/*
 * Builds the URL for an update check and turns the endpoint's answer into an offer, "no update" or
 * an error text. Versions are parsed strictly and put in semantic-version order. That order is
 * settled before the package fields are read, so a manifest that is not newer means no update even
 * if its URL or signature is missing.
 */
#include "framework/services/update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace zev::framework::services {
namespace {

struct Version {
    quint64 major = 0, minor = 0, patch = 0;
    QStringList pre;
};

// Accepts an optional "v" and three numbers without leading zeros. "v1.2.3-rc.1+b7" gives 1, 2, 3
// and the pre-release parts "rc" and "1"; the text after "+" is matched but not captured, so it
// cannot affect the order.
std::optional<Version> parse_version(QString text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^v?(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+[0-9A-Za-z.-]+)?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    Version v;
    bool ok1 = false, ok2 = false, ok3 = false;
    v.major = match.captured(1).toULongLong(&ok1);
    v.minor = match.captured(2).toULongLong(&ok2);
    v.patch = match.captured(3).toULongLong(&ok3);
    // The pattern sets no limit on digits, so a number too large for 64 bits passes the match and
    // is rejected here.
    if (!ok1 || !ok2 || !ok3) {
        return std::nullopt;
    }
    if (match.hasCaptured(4) && !match.captured(4).isEmpty()) {
        v.pre = match.captured(4).split(u'.');
    }
    return v;
}

int compare_identifiers(const QString &a, const QString &b) {
    bool a_numeric = false, b_numeric = false;
    const auto an = a.toULongLong(&a_numeric);
    const auto bn = b.toULongLong(&b_numeric);
    // Compared by value, 9 comes before 10; as text it would be the other way round.
    if (a_numeric && b_numeric) {
        return an < bn ? -1 : (an > bn ? 1 : 0);
    }
    if (a_numeric != b_numeric) {
        return a_numeric ? -1 : 1; // numeric identifiers sort first
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

std::optional<int> compare_versions(const QString &a_text, const QString &b_text) {
    const auto a = parse_version(a_text);
    const auto b = parse_version(b_text);
    if (!a || !b) {
        return std::nullopt;
    }
    // The first part that differs decides, so 1.10.0 is above 1.9.5.
    for (const auto &[x, y] : {std::pair{a->major, b->major}, {a->minor, b->minor}, {a->patch, b->patch}}) {
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // With equal numbers a release outranks its own pre-releases: 1.0.0 against 1.0.0-rc.1 gives
    // 1.
    if (a->pre.isEmpty() || b->pre.isEmpty()) {
        return a->pre.isEmpty() == b->pre.isEmpty() ? 0 : (a->pre.isEmpty() ? 1 : -1);
    }
    for (qsizetype i = 0; i < std::min(a->pre.size(), b->pre.size()); ++i) {
        if (const auto c = compare_identifiers(a->pre.at(i), b->pre.at(i)); c != 0) {
            return c;
        }
    }
    // When all shared parts are equal the longer list is higher: 1.0.0-rc is below 1.0.0-rc.1.
    return a->pre.size() == b->pre.size() ? 0 : (a->pre.size() < b->pre.size() ? -1 : 1);
}

QString update_check_url(const QString &endpoint_template, const QString &target, const QString &arch,
                         const QString &current_version) {
    auto url = endpoint_template;
    const auto encode = [](const QString &value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // Encoding turns braces into %7B and %7D, so an inserted value cannot form a placeholder that
    // a later replacement would fill.
    url.replace(QStringLiteral("{{target}}"), encode(target));
    url.replace(QStringLiteral("{{arch}}"), encode(arch));
    url.replace(QStringLiteral("{{current_version}}"), encode(current_version));
    return url;
}

std::variant<OfferedUpdate, NoUpdate, QString>
parse_update_manifest(const QByteArray &json, const QString &current_version, const QString &platform_key) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return QStringLiteral("the update manifest is not a JSON object");
    }
    const auto manifest = document.object();
    OfferedUpdate update;
    update.version = manifest.value(QStringLiteral("version")).toString();
    // A missing version reads as empty text, which compare_versions answers with nullopt.
    const auto order = compare_versions(update.version, current_version);
    if (!order) {
        return QStringLiteral("the update manifest has no valid version");
    }
    if (*order <= 0) {
        return NoUpdate{};
    }
    update.notes = manifest.value(QStringLiteral("notes")).toString();
    update.date = manifest.value(QStringLiteral("pub_date")).toString();
    auto source = manifest;
    // Once "platforms" is present, the top-level url and signature no longer count, even when the
    // entry for this platform is missing.
    if (manifest.contains(QStringLiteral("platforms"))) {
        source = manifest.value(QStringLiteral("platforms")).toObject().value(platform_key).toObject();
        if (source.isEmpty()) {
            return QStringLiteral("the update manifest has no package for %1").arg(platform_key);
        }
    }
    update.url = source.value(QStringLiteral("url")).toString();
    update.signature = source.value(QStringLiteral("signature")).toString();
    const QUrl url(update.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()) {
        return QStringLiteral("the update manifest has no valid package URL");
    }
    // Only the presence of a signature is checked here; its content is parsed and verified when
    // the update is installed.
    if (update.signature.isEmpty()) {
        return QStringLiteral("the update manifest has no signature");
    }
    return update;
}

} // namespace zev::framework::services
