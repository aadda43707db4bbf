#pragma once

#include <QString>
#include <QtGlobal>

namespace zev::platform {

// The unread count on the application's button in the desktop's dock or task bar. Feature code
// calls this and nothing OS-specific; on Linux it is the launcher-entry signal on the session bus
// (linux/launcher_entry_linux.cpp), which docks and task bars that show counts listen to.
//
// `desktop_entry` names the application's desktop entry without ".desktop"; a count of 0 hides the
// badge. Nothing happens without a session bus, and nothing is waited for: the desktop may show it
// or not.
void set_launcher_count(const QString &desktop_entry, quint32 count);

} // namespace zev::platform
