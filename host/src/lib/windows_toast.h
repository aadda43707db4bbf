#pragma once

#include <QString>
#include <optional>

namespace zev::framework {
class App;
}

namespace zev::lib {

// Shows a toast with the two texts under the application's identifier; a click on it brings the
// main window back. Empty on success, otherwise the text of the step that failed (nothing shown).
[[nodiscard]] std::optional<QString>
show_windows_toast_and_handle_activation(framework::App &app, const QString &title, const QString &body);

// Hands a toast click to the main thread's event loop, where it calls show_main_window. Safe from
// any thread; dropped when the event loop is gone.
void post_toast_activation(framework::App &app);

} // namespace zev::lib
