#pragma once

#include "framework/service.h"
#include "framework/services/path_grants.h"

#include <functional>
#include <optional>

class QWidget;

namespace zev::framework::services {

// "dialog": the save dialog. The path it returns is the one the file service may then write.
class DialogService final : public Service {
    Q_OBJECT

  public:
    using Done = std::function<void(std::optional<QString> path)>;
    // Shows a save dialog over `parent` and calls `done` once with the chosen path or nullopt.
    using SavePrompt =
        std::function<void(QWidget *parent, const QString &title, const QString &default_path, Done done)>;

    DialogService();

    // The native dialog by default; a test build of the host puts its own prompt here.
    static void set_save_prompt(SavePrompt prompt);

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

    [[nodiscard]] PathGrants &grants() { return grants_; }

  private:
    PathGrants grants_;
};

// The grants of the application's dialog service, or nullptr when none is registered.
[[nodiscard]] PathGrants *dialog_grants(App &app);

} // namespace zev::framework::services
