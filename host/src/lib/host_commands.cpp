/*
 * Turns a command name and its JSON arguments into a typed `HostCommand`, then runs it.
 * `parse_host_command` does the reading without side effects, and `dispatch_command` visits the
 * result and sends the reply. Both argument errors and results pass through `answer`, so the page
 * gets them in one shape.
 */
#include "lib/host_commands.h"

#include "framework/app.h"
#include "framework/bridge/permission_args.h"
#include "lib/command_args.h"
#include "lib/main_window.h"
#include "lib/tray_icon.h"
#include "lib/tray_tooltip.h"
#include "lib/windows_toast.h"
#include "platform/launcher_entry.h"
#include "platform/notification_settings.h"

#include <QGuiApplication>

namespace zev::lib {
namespace {

// Joins several lambdas into one visitor, with overload resolution choosing by type. A new
// `HostCommand` alternative without its own lambda fails to compile in `dispatch_command`.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

// The bridge's standard argument error, the same text the service commands get.
ParsedHostCommand rejected(const QString &command, const QJsonObject &args, const QString &key,
                           const QString &expected) {
    // For `count`, an empty object gives "missing", while "3" as a string or null gives "expected
    // an unsigned 32-bit integer", because the key is there.
    const auto reason =
        args.contains(key) ? QStringLiteral("expected %1").arg(expected) : QStringLiteral("missing");
    return {.command = std::nullopt, .argument_error = framework::argument_error(command, key, reason)};
}

// An error text goes into both `value` and `error`; success is a JSON null with an empty `error`.
framework::CommandResult answer(const std::optional<QString> &error) {
    if (error) {
        return {.value = QJsonValue(*error), .error = *error};
    }
    return {.value = QJsonValue(QJsonValue::Null), .error = {}};
}

} // namespace

std::optional<ParsedHostCommand> parse_host_command(const QString &command, const QJsonObject &args) {
    if (command == u"set_tray_unread") {
        const auto count = read_u32(args, u"count");
        if (!count) {
            return rejected(command, args, QStringLiteral("count"),
                            QStringLiteral("an unsigned 32-bit integer"));
        }
        return ParsedHostCommand{.command = SetTrayUnread{*count}, .argument_error = {}};
    }
    if (command == u"focus_main_window") {
        return ParsedHostCommand{.command = FocusMainWindow{}, .argument_error = {}};
    }
    if (command == u"open_os_notification_settings") {
        return ParsedHostCommand{.command = OpenOsNotificationSettings{}, .argument_error = {}};
    }
    if (command == u"show_windows_toast_and_handle_activation") {
        auto title = read_string(args, u"title");
        // The title is checked before the body, so when both are absent only the title is
        // reported.
        if (!title) {
            return rejected(command, args, QStringLiteral("title"), QStringLiteral("a string"));
        }
        auto body = read_string(args, u"body");
        if (!body) {
            return rejected(command, args, QStringLiteral("body"), QStringLiteral("a string"));
        }
        return ParsedHostCommand{.command = ShowWindowsToast{std::move(*title), std::move(*body)},
                                 .argument_error = {}};
    }
    return std::nullopt;
}

void set_tray_unread(QObject &owner, quint32 count) {
    // Without a tray icon only the tooltip is skipped; the launcher still gets the count, zero
    // included.
    if (auto *tray = find_tray_icon(owner, QString::fromLatin1(kTrayIconId))) {
        tray->setToolTip(tray_tooltip(count));
    }
    // Linux has no overlay on the task bar button; its docks show the launcher entry's count instead.
    platform::set_launcher_count(QGuiApplication::desktopFileName(), count);
}

bool dispatch_command(framework::App &app, const QString &command, const QJsonObject &args,
                      const framework::Service::Reply &reply) {
    auto parsed = parse_host_command(command, args);
    if (!parsed) {
        return false;
    }
    // A known name with bad arguments is answered here and still returns true; false is kept for
    // names that are not host commands, and then `reply` has not been called.
    if (!parsed->command) {
        reply(answer(parsed->argument_error));
        return true;
    }
    std::visit(Overloaded{
                   [&](const SetTrayUnread &c) {
                       set_tray_unread(app, c.count);
                       reply(answer(std::nullopt));
                   },
                   [&](const FocusMainWindow &) {
                       show_main_window(app);
                       reply(answer(std::nullopt));
                   },
                   [&](const OpenOsNotificationSettings &) {
                       reply(answer(platform::open_notification_settings()));
                   },
                   [&](const ShowWindowsToast &c) {
                       // The callback holds its own copy of `reply`, since the answer may come
                       // after this function has returned and the caller's reference is gone.
                       show_windows_toast_and_handle_activation(
                           app, c.title, c.body,
                           [reply](const std::optional<QString> &error) { reply(answer(error)); });
                   },
               },
               *parsed->command);
    return true;
}

} // namespace zev::lib
