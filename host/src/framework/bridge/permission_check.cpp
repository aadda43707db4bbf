/*
 * Decides whether a call from a page may go on, and supplies the refusal text when it may not.
 * check_call runs its tests in a fixed order, from the command's prefix and the page's origin to
 * the permission list, the window's grant and last the arguments; the first failure ends the
 * check. Nothing is remembered between calls.
 */
#include "framework/bridge/permission_check.h"

#include "framework/bridge/permission_args.h"
#include "framework/local_origin.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcPermission, "zev.bridge.permission")

namespace zev::framework {
namespace {

constexpr QLatin1StringView kServicePrefix("plugin:");

bool is_service_command(const QString &command) {
    return command.startsWith(kServicePrefix);
}

} // namespace

bool window_label_matches(const QString &pattern, const QString &label) {
    if (!pattern.contains(u'*')) {
        return pattern == label;
    }
    // Escaping first turns "*" into "\*", so the replacement touches wildcards alone and a dot in
    // the pattern stays literal. "doc*" becomes "doc.*", which matches "doc" and "doc-2" but not
    // "my-doc", because the expression is anchored at both ends.
    const auto expression = QRegularExpression::anchoredPattern(
        QRegularExpression::escape(pattern).replace(QStringLiteral("\\*"), QStringLiteral(".*")));
    return QRegularExpression(expression).match(label).hasMatch();
}

const context::PermittedCall *matching_grant(const context::PermissionList &list, const CallOrigin &origin,
                                             const QString &command) {
    const auto *entries = list.entries(command);
    if (entries == nullptr) {
        return nullptr;
    }
    const bool local = is_local_origin(origin.url);
    // Entries are tried in list order and the first fit wins, so with overlapping grants their
    // order decides which one the caller gets.
    for (const auto &entry : *entries) {
        if (entry.local_only && !local) {
            continue;
        }
        for (const auto &pattern : entry.windows) {
            if (window_label_matches(pattern, origin.window_label)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

std::optional<QString> check_call(const context::PermissionList &list, const CallOrigin &origin,
                                  const QString &command, const QJsonObject &args) {
    // Here nullopt means "not judged here" rather than "granted".
    if (!is_service_command(command)) {
        return std::nullopt;
    }
    if (!is_local_origin(origin.url)) {
        // The origin only: the page's path and query may carry tokens.
        qCWarning(lcPermission) << "denied" << command << "from origin"
                                << origin.url
                                       .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                                 QUrl::RemoveUserInfo)
                                       .toString();
        return QStringLiteral("%1 not allowed: the page is not on the application's origin").arg(command);
    }
    const auto *entries = list.entries(command);
    if (entries == nullptr) {
        qCWarning(lcPermission) << "denied" << command << "(not on the permission list)";
        return QStringLiteral("%1 not allowed: the command is not on the permission list").arg(command);
    }
    if (matching_grant(list, origin, command) == nullptr) {
        qCWarning(lcPermission) << "denied" << command << "for window" << origin.window_label;
        return QStringLiteral("%1 not allowed on window \"%2\"").arg(command, origin.window_label);
    }
    // Arguments come last, so a window without a grant gets the grant refusal even when its
    // arguments are malformed too.
    return validate_command_args(command, args);
}

} // namespace zev::framework
