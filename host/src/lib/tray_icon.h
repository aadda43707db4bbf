#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace zev::lib {

// The one tray icon of the process, a child of the application object named by its id ("main"),
// so the host commands find it without a reference of their own.
class TrayIcon final : public QSystemTrayIcon {
    Q_OBJECT
  public:
    // Menu item ids, which are also the menu actions' object names.
    static constexpr auto kShowId = "show";
    static constexpr auto kQuitId = "quit";

    TrayIcon(const QIcon &icon, QObject &owner);

    [[nodiscard]] QMenu &menu() { return *menu_; }

  signals:
    // A menu item was chosen; carries its id.
    void menu_event(const QString &id);
    void show_requested();

  private:
    void handle_tray_icon_event(QSystemTrayIcon::ActivationReason reason);

    // QMenu is a widget and cannot take a QObject parent; the icon owns it instead.
    std::unique_ptr<QMenu> menu_;
};

// The tray icon with the given id among the owner's children, or nullptr.
[[nodiscard]] TrayIcon *find_tray_icon(QObject &owner, const QString &id);

} // namespace zev::lib
