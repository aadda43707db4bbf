#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zev::platform {

// Desktop notifications ("toasts") with a default action: a click on the toast's body. Feature
// code includes this header and nothing OS-specific; each OS has one source file that CMake picks
// (linux/desktop_notifier_linux.cpp here).
class DesktopNotifier : public QObject {
    Q_OBJECT
  public:
    // Called once with the desktop's answer: empty when it took the toast, else why it did not.
    using Shown = std::function<void(const std::optional<QString> &error)>;
    // Called on the main thread for a click on the toast, as long as the desktop keeps it.
    using Activated = std::function<void()>;

    using QObject::QObject;

    // Hands one toast to the desktop without waiting for it. The texts are plain: they are shown as
    // typed, whatever the desktop does with markup.
    virtual void show_toast(const QString &title, const QString &body, Shown shown, Activated activated) = 0;

    // Whether the desktop has a notification service that answers; `done` is called once.
    virtual void check_available(std::function<void(bool)> done) = 0;
};

// `app_name` is the sender the desktop shows ("ZEV"); `desktop_entry` is the application's
// identifier, which names the desktop entry whose icon and settings the desktop applies. Needs a
// running Qt application.
[[nodiscard]] std::unique_ptr<DesktopNotifier> create_desktop_notifier(const QString &app_name,
                                                                       const QString &desktop_entry);

} // namespace zev::platform
