#include "framework/services/notification_service.h"

#include "framework/app.h"
#include "framework/services/service_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotification, "zev.notification")

namespace zev::framework::services {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

QDBusMessage notifications_call(const QString &method) {
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                          QLatin1String(kInterface), method);
}

} // namespace

NotificationService::NotificationService() : Service(QStringLiteral("notification")) {}

void NotificationService::check_available(std::function<void(bool)> done) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    // Asking the server for its information also starts an activatable one.
    const auto call = bus.asyncCall(notifications_call(QStringLiteral("GetServerInformation")), 5000);
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher *w) {
                const bool ok = !w->isError();
                if (!ok) {
                    qCInfo(lcNotification) << "no notification service:" << w->error().name();
                }
                w->deleteLater();
                done(ok);
            });
}

void NotificationService::handle(App &app, const CallOrigin &, const QString &command,
                                 const QJsonObject &args, Reply reply) {
    if (command == u"is_permission_granted") {
        check_available([reply](bool available) { reply({.value = available, .error = {}}); });
        return;
    }
    if (command == u"request_permission" || command == u"permission_state") {
        check_available([reply](bool available) {
            reply({.value = available ? QStringLiteral("granted") : QStringLiteral("denied"), .error = {}});
        });
        return;
    }
    if (command != u"notify") {
        reply(not_supported(name(), command));
        return;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reply(failure(QStringLiteral("no session bus for notifications")));
        return;
    }
    auto message = notifications_call(QStringLiteral("Notify"));
    message << app.context().configuration.product_name << 0u << QString()
            << args.value(QStringLiteral("title")).toString()
            << optional_text_arg(args, QStringLiteral("body")).value_or(QString()) << QStringList()
            << QVariantMap() << -1;
    const auto call = bus.asyncCall(message, 10000);
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [reply](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> answer = *w;
        w->deleteLater();
        if (answer.isError()) {
            qCWarning(lcNotification) << "Notify failed:" << answer.error().name();
            reply(failure(
                QStringLiteral("the notification could not be shown: %1").arg(answer.error().name())));
            return;
        }
        reply({});
    });
}

} // namespace zev::framework::services
