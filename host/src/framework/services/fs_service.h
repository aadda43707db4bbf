#pragma once

#include "framework/service.h"

namespace zev::framework::services {

// "fs": file commands inside the "fs" scope, and only on paths the user chose in a dialog.
class FsService final : public Service {
    Q_OBJECT

  public:
    FsService();

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;
};

} // namespace zev::framework::services
