#include "platform/update_installer.h"

#include <QFile>
#include <QProcess>

namespace zev::platform {

// A Linux package is a self-installing executable (the counterpart of the Windows setup program
// opened with the shell's "open" verb): it is made executable for the user alone and started
// detached, so it outlives this process.
std::optional<QString> hand_off_to_installer(const QString &package_path) {
    if (!QFile::setPermissions(package_path,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return QStringLiteral("the update package could not be made executable");
    }
    if (!QProcess::startDetached(package_path, {})) {
        return QStringLiteral("the update installer could not be started");
    }
    return std::nullopt;
}

} // namespace zev::platform
