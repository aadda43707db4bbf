#pragma once

#include "framework/service.h"

namespace zev::framework::services {

// "notification": notifications through the desktop's notification service on the session bus.
// Permission is granted when such a service answers.
class NotificationService final : public Service {
    Q_OBJECT

  public:
    NotificationService();

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

  private:
    void check_available(std::function<void(bool)> done);
};

} // namespace zev::framework::services
