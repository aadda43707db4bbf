/*
 * Answers questions about the machine from a fixed set of commands, most of them straight from Qt.
 * The service passes each command to os_info and turns nullopt into a not-supported reply, so a
 * known command whose answer is JSON null still counts as answered.
 */
#include "framework/services/os_service.h"

#include "framework/services/service_support.h"
#include "framework/startup_scripts.h"

#include <QLocale>
#include <QSysInfo>

namespace zev::framework::services {

std::optional<QJsonValue> os_info(const QString &command) {
    if (command == u"platform" || command == u"os_type") {
        return QSysInfo::kernelType(); // "linux" here, "winnt" would be Windows
    }
    if (command == u"family") {
        return QStringLiteral("unix");
    }
    if (command == u"arch") {
        return QSysInfo::currentCpuArchitecture();
    }
    if (command == u"version") {
        return QSysInfo::productVersion();
    }
    if (command == u"locale") {
        const auto name = QLocale::system().bcp47Name();
        // An empty locale name becomes JSON null inside a filled optional, which handle sends as a
        // success; nullopt would be reported as an unsupported command.
        return name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name);
    }
    if (command == u"exe_extension") {
        return QString();
    }
    return std::nullopt;
}

OsService::OsService() : Service(QStringLiteral("os")) {}

QString OsService::startup_script() const {
    return os_startup_script();
}

void OsService::handle(App &, const CallOrigin &, const QString &command, const QJsonObject &, Reply reply) {
    if (auto value = os_info(command)) {
        reply({.value = *value, .error = {}});
        return;
    }
    reply(not_supported(name(), command));
}

} // namespace zev::framework::services
