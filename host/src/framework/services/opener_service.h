#pragma once

#include "context/permission_list.h"
#include "framework/service.h"

#include <QUrl>
#include <functional>
#include <optional>

namespace zev::framework::services {

// What "open_url" would open for `url_text`: a URL of the host's own local origin becomes the
// same path and query on the public web origin (the system's browser cannot load our scheme);
// then the "opener" scope decides. nullopt when the URL is refused.
[[nodiscard]] std::optional<QUrl> opener_target(const QString &url_text, const QString &public_web_origin,
                                                const context::ScopeRules *scope);

// "opener": opens mailto:, tel:, http: and https: URLs in the system's handlers; installs the
// link-click listener in every page.
class OpenerService final : public Service {
    Q_OBJECT

  public:
    using Launcher = std::function<bool(const QUrl &)>;

    explicit OpenerService(QString public_web_origin, Launcher launcher = {});

    [[nodiscard]] QString startup_script() const override;
    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

  private:
    QString public_web_origin_;
    Launcher launcher_;
};

} // namespace zev::framework::services
