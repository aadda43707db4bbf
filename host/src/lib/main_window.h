#pragma once

namespace zev::framework {
class App;
class AppWindow;
} // namespace zev::framework

namespace zev::lib {

// Brings the window "main" back: unminimize, show, focus, in that order. The window manager may
// refuse any step (focus stealing prevention above all); the next step runs regardless.
void show_main_window(framework::App &app);

// Closing the window only hides it to the tray; the page keeps running (socket, timers).
void hide_main_window_on_close(framework::AppWindow &window);

} // namespace zev::lib
