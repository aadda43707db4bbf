// Desktop notifications on Linux: the freedesktop notification service on the session bus.
#include "platform/desktop_notifier.h"
#include "platform/linux/notification_text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QVariantMap>
#include <unordered_map>
#include <vector>

namespace zev::platform {
namespace {

Q_LOGGING_CATEGORY(lcToast, "zev.toast")

const auto kService = QStringLiteral("org.freedesktop.Notifications");
const auto kPath = QStringLiteral("/org/freedesktop/Notifications");
const auto kInterface = QStringLiteral("org.freedesktop.Notifications");
const auto kDefaultAction = QStringLiteral("default");
constexpr int kCallTimeoutMs = 10'000;

QDBusMessage notifications_call(const QString &method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

class LinuxNotifier final : public DesktopNotifier {
    Q_OBJECT
  public:
    LinuxNotifier(QString app_name, QString desktop_entry)
        : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)),
          bus_(QDBusConnection::sessionBus()),
          server_watcher_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
        // Signals are taken only from the owner of the service name, so no other peer on the bus
        // can click our toasts.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(on_action_invoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(on_notification_closed(uint, uint)));
        // Ids count afresh in another server: a click on someone else's notification there must
        // not pass for a click on ours.
        connect(&server_watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this] { shown_.clear(); });
    }

    void show_toast(const QString &title, const QString &body, Shown shown, Activated activated) override {
        if (!bus_.isConnected()) {
            shown(QStringLiteral("no session bus: %1").arg(bus_.lastError().message()));
            return;
        }
        // Whether the body is read as markup is asked for every toast: the server that answers may
        // not be the one that answered last time (a desktop session starts or replaces it).
        const auto call =
            bus_.asyncCall(notifications_call(QStringLiteral("GetCapabilities")), kCallTimeoutMs);
        const auto watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, toast = Toast{title, body, std::move(shown), std::move(activated)}](
                    QDBusPendingCallWatcher *w) mutable {
                    const QDBusPendingReply<QStringList> reply = *w;
                    w->deleteLater();
                    if (reply.isError()) {
                        // Then the body goes out as plain text, which every server shows; Notify
                        // itself reports whether there is a server at all.
                        qCWarning(lcToast) << "GetCapabilities failed:" << reply.error().name();
                    }
                    const bool body_markup =
                        !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
                    send(std::move(toast), body_markup);
                });
    }

    void check_available(std::function<void(bool)> done) override {
        if (!bus_.isConnected()) {
            done(false);
            return;
        }
        // Asking the server for its information also starts an activatable one.
        const auto call = bus_.asyncCall(notifications_call(QStringLiteral("GetServerInformation")), 5000);
        const auto watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher *w) {
                    const bool ok = !w->isError();
                    if (!ok) {
                        qCInfo(lcToast) << "no notification service:" << w->error().name();
                    }
                    w->deleteLater();
                    done(ok);
                });
    }

  private slots:
    void on_action_invoked(uint id, const QString &action) {
        if (action != kDefaultAction) {
            return;
        }
        const auto found = shown_.find(id);
        if (found == shown_.end()) {
            return;
        }
        // A copy: the handler may show another toast, which changes the map.
        const auto activated = found->second;
        activated();
    }

    void on_notification_closed(uint id, uint /*reason*/) { shown_.erase(id); }

  private:
    struct Toast {
        QString title;
        QString body;
        Shown shown;
        Activated activated;
    };

    void send(Toast toast, bool body_markup) {
        auto message = notifications_call(QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("desktop-entry"), desktop_entry_}};
        // Servers without the "actions" capability ignore the default action; the tray stays the way back.
        message << app_name_ << 0u << QString() << toast.title
                << notification_body_text(toast.body, body_markup) << QStringList{kDefaultAction, QString()}
                << hints << -1;
        const auto watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, shown = std::move(toast.shown),
                 activated = std::move(toast.activated)](QDBusPendingCallWatcher *w) {
                    const QDBusPendingReply<uint> reply = *w;
                    w->deleteLater();
                    if (reply.isError()) {
                        qCWarning(lcToast) << "Notify failed:" << reply.error().name();
                        shown(QStringLiteral("the notification service did not take the notification: %1")
                                  .arg(reply.error().name()));
                        return;
                    }
                    if (activated) {
                        shown_[reply.value()] = activated;
                    }
                    shown(std::nullopt);
                });
    }

    QString app_name_;
    QString desktop_entry_;
    QDBusConnection bus_;
    QDBusServiceWatcher server_watcher_;
    std::unordered_map<uint, Activated> shown_;
};

} // namespace

std::unique_ptr<DesktopNotifier> create_desktop_notifier(const QString &app_name,
                                                         const QString &desktop_entry) {
    return std::make_unique<LinuxNotifier>(app_name, desktop_entry);
}

} // namespace zev::platform

#include "desktop_notifier_linux.moc"
