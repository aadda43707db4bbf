#pragma once

#include <QString>
#include <optional>

namespace zev::platform {

// Hands a verified package to the system's installer step and returns at once; the program is
// expected to exit afterwards so the installer can replace it. The error text when it could not start.
// One definition per operating system (linux/update_installer_linux.cpp here).
[[nodiscard]] std::optional<QString> hand_off_to_installer(const QString &package_path);

} // namespace zev::platform
