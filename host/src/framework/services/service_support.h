#pragma once

#include "framework/command_result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zev::framework::services {

// The answer to a command the permission list allows but this host does not carry out.
[[nodiscard]] CommandResult not_supported(const QString &service, const QString &command);

[[nodiscard]] inline CommandResult failure(QString error) {
    return {.value = {}, .error = std::move(error)};
}

// Bytes the page sent as Base64 (the bridge has already checked the text's shape).
[[nodiscard]] QByteArray bytes_arg(const QJsonObject &args, const QString &key);

// A resource id argument (checked by the bridge to be a whole number).
[[nodiscard]] quint64 id_arg(const QJsonObject &args, const QString &key);

// A text argument, or nullopt when absent or null.
[[nodiscard]] std::optional<QString> optional_text_arg(const QJsonObject &args, const QString &key);

} // namespace zev::framework::services
