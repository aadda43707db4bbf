#pragma once

#include "framework/service.h"

#include <QJsonValue>

namespace zev::framework::services {

// The answer of one "os" command; nullopt for a command the service does not have.
[[nodiscard]] std::optional<QJsonValue> os_info(const QString &command);

// "os": this machine's platform information, injected into every page and answered on request.
class OsService final : public Service {
    Q_OBJECT

  public:
    OsService();

    [[nodiscard]] QString startup_script() const override;
    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;
};

} // namespace zev::framework::services
