#pragma once

#include <QString>

namespace zev::framework {

// The opener's link-click listener: primary-button clicks on "_blank" links (or with Ctrl or
// Shift) to http(s), mailto and tel URLs, and to our own origin (which the opener maps to the
// public web origin), go to "plugin:opener|open_url" instead of the page.
[[nodiscard]] QString opener_startup_script();

// Keeps Ctrl + wheel from zooming the page (the window's zoom keys are off), while the page still
// sees the wheel events.
[[nodiscard]] QString zoom_lock_script();

// Defines window.__ZEV_OS__ with this machine's platform information.
[[nodiscard]] QString os_startup_script();

} // namespace zev::framework
