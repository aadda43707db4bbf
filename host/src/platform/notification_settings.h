#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace zev::platform {

// Opens the desktop's own settings page for notifications without waiting for it. Empty once the
// program started; otherwise "program not found" when no settings program is on the search path,
// or the system's message for the start failure followed by " (os error N)".
[[nodiscard]] std::optional<QString> open_notification_settings();

// Starts a program found on the search path with the host's environment and returns as soon as
// it runs; the started process is not the host's child and never waited for.
[[nodiscard]] std::optional<QString> start_detached(const QString &program, const QStringList &arguments);

} // namespace zev::platform
