#pragma once

#include "framework/command_result.h"
#include "framework/service.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

namespace zev::framework {
class App;
}

namespace zev::lib {

struct SetTrayUnread {
    quint32 count = 0;
};
struct FocusMainWindow {};
struct OpenOsNotificationSettings {};
struct ShowWindowsToast {
    QString title;
    QString body;
};
using HostCommand =
    std::variant<SetTrayUnread, FocusMainWindow, OpenOsNotificationSettings, ShowWindowsToast>;

// A host command with its arguments read, or the argument error that rejects it.
struct ParsedHostCommand {
    std::optional<HostCommand> command;
    QString argument_error;
};

// Matches the name exactly (no case folding, no trimming) and reads the arguments in their
// declared order; std::nullopt when the name is not a host command. Undeclared keys are ignored.
[[nodiscard]] std::optional<ParsedHostCommand> parse_host_command(const QString &command,
                                                                  const QJsonObject &args);

// The host's own commands: false when `command` is not one of them. Otherwise `reply` gets the
// command's result, at once or (the toast) when the desktop answered.
[[nodiscard]] bool dispatch_command(framework::App &app, const QString &command, const QJsonObject &args,
                                    const framework::Service::Reply &reply);

// Puts the unread count into the tooltip of the tray icon "main" among the owner's children (when
// there is one) and onto the application's launcher button.
void set_tray_unread(QObject &owner, quint32 count);

} // namespace zev::lib
