#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace zev::framework::services {

// An update the service offers: the manifest of the update endpoint.
struct OfferedUpdate {
    QString version;
    QString notes;
    QString date;
    QString url;       // where the package is downloaded from
    QString signature; // the package's minisign signature (file text, or its Base64)
};

struct NoUpdate {};

// The check URL: the endpoint template with {{target}}, {{arch}} and {{current_version}} filled in
// (each value percent-encoded, so a value can never add a path segment or a query).
[[nodiscard]] QString update_check_url(const QString &endpoint_template, const QString &target,
                                       const QString &arch, const QString &current_version);

// Reads a manifest: {version, notes?, pub_date?, url, signature}, or the same url and signature
// under platforms["<target>-<arch>"]. A version that is not above the running one is no update.
// The error text when the manifest cannot be used.
[[nodiscard]] std::variant<OfferedUpdate, NoUpdate, QString>
parse_update_manifest(const QByteArray &json, const QString &current_version, const QString &platform_key);

// Semantic versions compared by precedence (build metadata ignored); nullopt when either is not a version.
[[nodiscard]] std::optional<int> compare_versions(const QString &a, const QString &b);

} // namespace zev::framework::services
