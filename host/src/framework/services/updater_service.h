#pragma once

#include "framework/service.h"
#include "framework/services/update_manifest.h"

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zev::framework::services {

// "updater": check asks the configured endpoint; download_and_install downloads the offered
// package, verifies its minisign signature against the configured public key, and only then
// hands it to the installer step and ends the program with code 0. Nothing unverified runs.
class UpdaterService final : public Service {
    Q_OBJECT

  public:
    using Installer = std::function<std::optional<QString>(const QString &package_path)>;

    explicit UpdaterService(Installer installer = {});

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

    // The target and architecture filled into the endpoint ("linux", "x86_64").
    [[nodiscard]] static QString target();
    [[nodiscard]] static QString arch();

  private:
    QNetworkAccessManager &network();
    void check(App &app, const Reply &reply);
    void download_and_install(App &app, const QJsonObject &args, const Reply &reply);

    Installer installer_;
    QNetworkAccessManager *network_ = nullptr; // child of this service
    bool installing_ = false;
};

} // namespace zev::framework::services
