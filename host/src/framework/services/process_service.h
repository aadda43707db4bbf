#pragma once

#include "framework/service.h"

#include <functional>

namespace zev::framework::services {

// "process": restart starts the program anew and ends this process.
class ProcessService final : public Service {
    Q_OBJECT

  public:
    using Starter = std::function<bool()>;

    explicit ProcessService(Starter starter = {});

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

  private:
    Starter starter_;
};

} // namespace zev::framework::services
