#include "lib/setup_app.h"

#include "framework/app.h"
#include "framework/app_window.h"
#include "lib/main_window.h"
#include "lib/tray_icon.h"

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdio>

namespace zev::lib {

void handle_menu_event(framework::App &app, const QString &id) {
    if (id == QLatin1String(TrayIcon::kShowId)) {
        show_main_window(app);
    } else if (id == QLatin1String(TrayIcon::kQuitId)) {
        app.exit(0);
    }
}

std::optional<QString> setup_app(framework::App &app) {
    const auto image = app.context().default_window_icon.to_image();
    if (image.isNull()) {
        return QStringLiteral("the application context holds no default window icon");
    }

    // Owned by the application object for the life of the process.
    auto *tray = new TrayIcon(QIcon(QPixmap::fromImage(image)), app);
    QObject::connect(tray, &TrayIcon::menu_event, &app,
                     [&app](const QString &id) { handle_menu_event(app, id); });
    QObject::connect(tray, &TrayIcon::show_requested, &app, [&app] { show_main_window(app); });
    tray->show();

    QObject::connect(&app, &framework::App::main_window_wanted, &app, [&app] { show_main_window(app); });

    // Asked at every close: a tray that appears later is used from then on.
    const auto has_tray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!has_tray()) {
        std::fputs("zev-desktop: the desktop shows no tray; closing the window minimises it\n", stderr);
    }
    hide_main_window_on_close(app.main_window(), has_tray);
    // The process lives in the tray: closing some other window (a dialog, a pop-up) while the main
    // one is hidden must not end it. Only "Выйти" and the framework's own exits do.
    QApplication::setQuitOnLastWindowClosed(false);
    return std::nullopt;
}

} // namespace zev::lib
