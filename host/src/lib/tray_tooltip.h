#pragma once

#include <QString>
#include <QtGlobal>

namespace zev::lib {

inline constexpr auto kTrayIconId = "main";

// "Тарн//Зев" alone for no unread messages, otherwise the brand, an em dash and the count.
[[nodiscard]] QString tray_tooltip(quint32 unread);

} // namespace zev::lib
