#pragma once

#include <QString>
#include <optional>

namespace zev::framework {
class App;
}

namespace zev::lib {

// The set-up hook: called once on the main thread after the window "main" exists. Creates the
// tray icon "main" with its menu and attaches close-to-tray. An error text ends start-up fatally.
[[nodiscard]] std::optional<QString> setup_app(framework::App &app);

// A tray menu item was chosen: `show` brings the window back, `quit` exits with code 0; other ids
// are ignored.
void handle_menu_event(framework::App &app, const QString &id);

} // namespace zev::lib
