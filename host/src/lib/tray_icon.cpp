#include "lib/tray_icon.h"

#include "lib/tray_tooltip.h"

#include <QCursor>

namespace zev::lib {

TrayIcon::TrayIcon(const QIcon &icon, QObject &owner)
    : QSystemTrayIcon(icon, &owner), menu_(std::make_unique<QMenu>()) {
    setObjectName(QString::fromLatin1(kTrayIconId));
    setToolTip(tray_tooltip(0));

    const auto add_item = [this](const char *id, const QString &label) {
        auto *action = menu_->addAction(label);
        action->setObjectName(QString::fromLatin1(id));
        connect(action, &QAction::triggered, this, [this, id] { emit menu_event(QString::fromLatin1(id)); });
    };
    add_item(kShowId, QStringLiteral("Открыть"));
    add_item(kQuitId, QStringLiteral("Выйти"));
    setContextMenu(menu_.get());

    connect(this, &QSystemTrayIcon::activated, this, &TrayIcon::handle_tray_icon_event);
}

void TrayIcon::handle_tray_icon_event(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // The right button opens the context menu by itself; the left one should too.
        menu_->popup(QCursor::pos());
        break;
    case QSystemTrayIcon::DoubleClick:
    // A status-notifier tray reports no double click; its middle click (secondary activation) is
    // the way back besides "Открыть".
    case QSystemTrayIcon::MiddleClick:
        menu_->hide();
        emit show_requested();
        break;
    default:
        break;
    }
}

TrayIcon *find_tray_icon(QObject &owner, const QString &id) {
    return owner.findChild<TrayIcon *>(id, Qt::FindDirectChildrenOnly);
}

} // namespace zev::lib
