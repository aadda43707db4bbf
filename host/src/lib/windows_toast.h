#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace zev::framework {
class App;
}

namespace zev::lib {

// Called once: empty when the desktop took the toast, otherwise the text of the step that failed.
using ToastShown = std::function<void(const std::optional<QString> &error)>;

// Builds the toast document from the two texts and validates it, then shows the toast through the
// desktop's notifier; a click on it brings the main window back. A text the document cannot carry
// fails before anything is shown.
void show_windows_toast_and_handle_activation(framework::App &app, const QString &title, const QString &body,
                                              ToastShown done);

// Hands a toast click to the main thread's event loop, where it calls show_main_window. Safe from
// any thread; dropped when the event loop is gone.
void post_toast_activation(framework::App &app);

} // namespace zev::lib
