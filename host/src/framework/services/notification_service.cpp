/*
 * Shows desktop notifications for the page and reports whether they are available. Both permission
 * commands ask the notifier, and the answer goes out from its callback. For notify, the texts are
 * filtered first, then handed over with two callbacks: one answers the call with the outcome of
 * showing, the other handles a click.
 */
#include "framework/services/notification_service.h"

#include "framework/app.h"
#include "framework/services/service_support.h"
#include "platform/desktop_notifier.h"

#include <QJsonObject>
#include <QPointer>

namespace zev::framework::services {

// Line breaks reduce to line feeds, since the carriage return is dropped: "a\r\nb" becomes "a\nb".
// A text of nothing but removed characters comes out empty.
QString notification_text(const QString &text) {
    QString clean;
    clean.reserve(text.size());
    for (const auto c : text) {
        if (c.category() != QChar::Other_Control || c == u'\t' || c == u'\n') {
            clean.append(c);
        }
    }
    return clean;
}

NotificationService::NotificationService() : Service(QStringLiteral("notification")) {}

void NotificationService::handle(App &app, const CallOrigin &, const QString &command,
                                 const QJsonObject &args, Reply reply) {
    if (command == u"is_permission_granted") {
        app.desktop_notifier().check_available(
            [reply](bool available) { reply({.value = available, .error = {}}); });
        return;
    }
    if (command == u"request_permission" || command == u"permission_state") {
        app.desktop_notifier().check_available([reply](bool available) {
            reply({.value = available ? QStringLiteral("granted") : QStringLiteral("denied"), .error = {}});
        });
        return;
    }
    if (command != u"notify") {
        reply(not_supported(name(), command));
        return;
    }
    // A missing title, or one that is not a string, becomes an empty title and not an error.
    const auto title = notification_text(args.value(QStringLiteral("title")).toString());
    const auto body = notification_text(optional_text_arg(args, QStringLiteral("body")).value_or(QString()));
    // A click may come long after the call; the application object is gone by then only at exit.
    QPointer<App> handle(&app);
    app.desktop_notifier().show_toast(
        title, body,
        [reply](const std::optional<QString> &error) {
            if (error) {
                reply(failure(QStringLiteral("the notification could not be shown: %1").arg(*error)));
            } else {
                reply({});
            }
        },
        [handle, title, body] {
            if (!handle) {
                return;
            }
            // The window is asked for first, then the page is told. The click never touches reply,
            // which belongs to the outcome of showing the toast.
            emit handle->main_window_wanted();
            handle->emit_event(QLatin1String(kNotificationClickedEvent),
                               QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}});
        });
}

} // namespace zev::framework::services
