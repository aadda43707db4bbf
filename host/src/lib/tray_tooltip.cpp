/*
 * Turns an unread count into the tooltip text: 3 gives "Тарн//Зев — 3 непрочитанных".
 */
#include "lib/tray_tooltip.h"

namespace zev::lib {

QString tray_tooltip(quint32 unread) {
    const auto brand = QStringLiteral("Тарн//Зев");
    if (unread == 0) {
        return brand;
    }
    return brand + QStringLiteral(" — ") + QString::number(unread) + QStringLiteral(" непрочитанных");
}

} // namespace zev::lib
