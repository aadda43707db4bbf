#pragma once

#include "context/permission_list.h"
#include "framework/call_origin.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace zev::framework {

// Whether one window label matches a label pattern of a grant ("*" stands for any run of characters).
[[nodiscard]] bool window_label_matches(const QString &pattern, const QString &label);

// The check of one bridge call before anything runs: a service command ("plugin:<service>|<command>")
// must be on the list with a grant for the calling window, from a page on the host's local origin,
// and its arguments must have the declared shape. Anything else (the host's own commands, which
// have no grants, and unknown names) is left to the bridge's routing.
//
// nullopt lets the call through; otherwise the refusal text the page receives.
[[nodiscard]] std::optional<QString> check_call(const context::PermissionList &list, const CallOrigin &origin,
                                                const QString &command, const QJsonObject &args);

// The grant that let a service command through (the first matching one), for its scope id.
[[nodiscard]] const context::PermittedCall *matching_grant(const context::PermissionList &list,
                                                           const CallOrigin &origin, const QString &command);

} // namespace zev::framework
