#pragma once

#include "context/app_context.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace zev::platform {
class DesktopNotifier;
}

namespace zev::framework {

class AppWindow;
class Service;

// The running application: handed to the command dispatcher, the set-up hook and the services.
class App : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    ~App() override;

    [[nodiscard]] virtual AppWindow &main_window() = 0;
    [[nodiscard]] virtual const context::AppContext &context() const = 0;

    // The one notifier of the process, shared by the notification service and the host's toasts.
    [[nodiscard]] virtual platform::DesktopNotifier &desktop_notifier() = 0;

    // Ends the event loop; the process then exits with `code`. Never vetoed.
    virtual void exit(int code) = 0;

    // Sends an event to the listeners of every bridge-enabled page.
    virtual void emit_event(const QString &event, const QJsonValue &payload) = 0;

    // A registered service by name, or nullptr.
    [[nodiscard]] virtual Service *service(const QString &name) const = 0;

  signals:
    // Something outside the page wants the main window back (a click on a notification, a second
    // launch of the program); the set-up hook connects it to the routine that shows the window.
    void main_window_wanted();
};

} // namespace zev::framework
