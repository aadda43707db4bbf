#pragma once

#include <functional>

namespace zev::framework {
class App;
class AppWindow;
} // namespace zev::framework

namespace zev::lib {

// Brings the window "main" back: unminimize, show, focus, in that order. The window manager may
// refuse any step (focus stealing prevention above all); the next step runs regardless.
void show_main_window(framework::App &app);

// Closing the window only hides it to the tray; the page keeps running (socket, timers). While
// the desktop shows no tray (`has_tray` says so), nothing could bring a hidden window back, so
// closing minimises it instead.
void hide_main_window_on_close(framework::AppWindow &window, std::function<bool()> has_tray);

} // namespace zev::lib
