// The toast runtime on Linux: the freedesktop notification service on the session bus.
#include "platform/linux/notification_text.h"
#include "platform/toast_runtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <unordered_map>

namespace zev::platform {
namespace {

Q_LOGGING_CATEGORY(lcToast, "zev.toast")

const auto kService = QStringLiteral("org.freedesktop.Notifications");
const auto kPath = QStringLiteral("/org/freedesktop/Notifications");
const auto kInterface = QStringLiteral("org.freedesktop.Notifications");
// send() offers this key and on_action_invoked() filters on it, so both must use the same string.
const auto kDefaultAction = QStringLiteral("default");

// One per process, living on the main thread: it sends the Notify calls and maps the daemon's ids
// back to toasts, so a click (ActionInvoked) reaches the toast's activation handlers.
class NotificationCenter final : public QObject {
    Q_OBJECT
  public:
    // Subscribes to both signals before any Notify call goes out, so no click or close of a toast
    // sent from here is missed.
    explicit NotificationCenter(QDBusConnection bus, QObject *parent)
        : QObject(parent), bus_(std::move(bus)) {
        // QtDBus connects by slot name and signature text, so renaming a slot or changing its
        // parameters still compiles but breaks the connection at run time.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(on_action_invoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(on_notification_closed(uint, uint)));
    }

    [[nodiscard]] bool connected() const { return bus_.isConnected(); }
    [[nodiscard]] QString bus_error() const { return bus_.lastError().message(); }

    // Every toast goes through pending_, because the body can't be formatted until the server's
    // capabilities are known. The first call starts the query, calls made while it runs only
    // queue, and calls after the answer flush at once.
    void notify(const QString &app_name, std::shared_ptr<ToastNotification> toast) {
        pending_.push_back({app_name, std::move(toast)});
        if (capabilities_ == Capabilities::known) {
            flush();
        } else if (capabilities_ == Capabilities::unknown) {
            request_capabilities();
        }
    }

  private slots:
    // Signals for ids missing from shown_ are dropped; that covers notifications of other
    // applications, since the subscription isn't limited to our own ids.
    void on_action_invoked(uint id, const QString &action) {
        if (action != kDefaultAction) {
            return;
        }
        const auto found = shown_.find(id);
        if (found == shown_.end()) {
            return;
        }
        // Keep the toast alive through its handlers even if a close arrives meanwhile.
        const auto toast = found->second;
        toast->activate();
    }

    // Dropping the entry releases the center's reference to the toast. Erasing an id that was
    // never stored does nothing.
    void on_notification_closed(uint id, uint /*reason*/) { shown_.erase(id); }

  private:
    // Moves one way, from unknown through requested to known. The middle state keeps a second
    // toast from starting a second query.
    enum class Capabilities { unknown, requested, known };

    struct Pending {
        QString app_name;
        std::shared_ptr<ToastNotification> toast;
    };

    // Asks the server once, asynchronously, and releases the queue when the call finishes. A
    // failed call also ends in known, so waiting toasts are still sent and the query isn't
    // repeated.
    void request_capabilities() {
        capabilities_ = Capabilities::requested;
        const auto call = bus_.asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")));
        const auto watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<QStringList> reply = *w;
            if (reply.isError()) {
                // Without an answer the body goes out as plain text, which every server shows.
                qCWarning(lcToast) << "GetCapabilities failed:" << reply.error().name();
            } else {
                body_markup_ = reply.value().contains(QStringLiteral("body-markup"));
            }
            // Must be set after body_markup_ has its final value and before flush(), because from
            // here on notify() sends directly.
            capabilities_ = Capabilities::known;
            flush();
            // The watcher is still emitting its signal here, so its deletion is left to the event
            // loop.
            w->deleteLater();
        });
    }

    void flush() {
        // The queue is taken over whole before sending, and clear() puts the moved-from vector
        // into a known empty state for the next notify().
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto &item : pending) {
            send(item.app_name, std::move(item.toast));
        }
    }

    // Sends one Notify call and files the toast under the id that the reply brings. The lambda
    // holds the toast until then, so it survives even if the caller has let go of it.
    void send(const QString &app_name, std::shared_ptr<ToastNotification> toast) {
        auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        // Servers without the "actions" capability ignore the default action; the tray stays the way back.
        message << app_name << 0u << QString() << toast->title()
                << notification_body_text(toast->body(), body_markup_)
                << QStringList{kDefaultAction, QString()} << QVariantMap() << -1;
        // The arguments streamed above must keep the order and types of the Notify method: 0u
        // replaces no earlier notification, and -1 leaves the expiry time to the server.
        const auto watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, toast = std::move(toast)](QDBusPendingCallWatcher *w) {
                    const QDBusPendingReply<uint> reply = *w;
                    if (reply.isError()) {
                        // show() has already returned success by now, so this failure reaches only
                        // the log.
                        qCWarning(lcToast) << "Notify failed:" << reply.error().name();
                    } else {
                        // Assignment replaces an older toast if the server hands out the same id
                        // again.
                        shown_[reply.value()] = toast;
                    }
                    w->deleteLater();
                });
    }

    QDBusConnection bus_;
    Capabilities capabilities_ = Capabilities::unknown;
    bool body_markup_ = false;
    std::vector<Pending> pending_;
    // Toasts on display by server id, added on a successful Notify reply and removed on
    // NotificationClosed.
    std::unordered_map<uint, std::shared_ptr<ToastNotification>> shown_;
};

// Creates the center on first use and returns the same one afterwards. The QPointer turns null
// when the application object deletes the center, so a later application object gets a fresh one.
// Callers must be on the main thread, because the new object gets the application as its parent.
NotificationCenter *notification_center() {
    static QPointer<NotificationCenter> center;
    if (!center) {
        // Owned by the application object, so it goes away with the event loop it serves.
        center = new NotificationCenter(QDBusConnection::sessionBus(), QCoreApplication::instance());
    }
    return center;
}

class DBusToastNotifier final : public ToastNotifier {
  public:
    DBusToastNotifier(QString app_id, NotificationCenter &center)
        : app_id_(std::move(app_id)), center_(&center) {}

    std::optional<QString> show(std::shared_ptr<ToastNotification> toast) override {
        if (!toast) {
            return QStringLiteral("no toast to show");
        }
        // The center belongs to the application object and can be destroyed before this notifier;
        // the QPointer is null then.
        if (!center_) {
            return QStringLiteral("the notification service is gone");
        }
        // The identifier travels as the application name of the Notify call.
        center_->notify(app_id_, std::move(toast));
        return std::nullopt;
    }

  private:
    QString app_id_;
    QPointer<NotificationCenter> center_;
};

} // namespace

std::unique_ptr<ToastNotifier> create_toast_notifier_with_id(const QString &app_id, QString *error) {
    if (app_id.isEmpty()) {
        *error = QStringLiteral("no application identifier for the toast notifier");
        return nullptr;
    }
    // The center isn't locked and needs the application's event loop for replies and signals, so
    // other threads are turned away before it is created or touched.
    const auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        *error = QStringLiteral("toasts are shown from the main thread of a running application");
        return nullptr;
    }
    auto *center = notification_center();
    if (!center->connected()) {
        *error = QStringLiteral("the session bus is not available: %1").arg(center->bus_error());
        return nullptr;
    }
    return std::make_unique<DBusToastNotifier>(app_id, *center);
}

} // namespace zev::platform

#include "toast_runtime_linux.moc"
