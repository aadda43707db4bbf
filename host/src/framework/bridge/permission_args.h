#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace zev::framework {

// The argument shapes of the service commands this host answers, checked by the bridge before
// a command body runs, so a body can read its arguments without re-checking their types.
//
// Returns nullopt when `args` fit the command (or the command has no declared arguments), or
// the error naming the command and the offending key.
[[nodiscard]] std::optional<QString> validate_command_args(const QString &command, const QJsonObject &args);

// The refusal text for an argument: "invalid argument `key` of command `command`: reason".
[[nodiscard]] QString argument_error(const QString &command, const QString &key, const QString &reason);

} // namespace zev::framework
