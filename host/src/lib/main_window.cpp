/*
 * Brings the main window back to the front, and turns a request to close it into hiding or
 * minimising.
 */
#include "lib/main_window.h"

#include "framework/app.h"
#include "framework/app_window.h"

namespace zev::lib {

void show_main_window(framework::App &app) {
    auto &window = app.main_window();
    // Clears just the minimised bit, so a window that was maximised before comes back maximised.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void hide_main_window_on_close(framework::AppWindow &window, std::function<bool()> has_tray) {
    // Direct connection: the request must be cancelled before the close event returns.
    QObject::connect(
        &window, &framework::AppWindow::close_requested, &window,
        [&window, has_tray = std::move(has_tray)](framework::CloseRequest *request) {
            request->prevent();
            // Asked at every close, not once at set-up, so the answer follows a tray that comes or
            // goes meanwhile.
            if (has_tray()) {
                window.hide();
            } else {
                window.showMinimized();
            }
        },
        Qt::DirectConnection);
}

} // namespace zev::lib
