/*
 * Builds the services that the host registers: one factory for each plugin, and one list of core
 * services. Callers own what they receive and see it as the Service base, so services.h needs none
 * of the concrete headers. Names without an implementation get a service that refuses each
 * command.
 */
#include "framework/services/services.h"

#include "framework/services/dialog_service.h"
#include "framework/services/fs_service.h"
#include "framework/services/http_service.h"
#include "framework/services/image_service.h"
#include "framework/services/notification_service.h"
#include "framework/services/opener_service.h"
#include "framework/services/os_service.h"
#include "framework/services/process_service.h"
#include "framework/services/resource_table.h"
#include "framework/services/service_support.h"
#include "framework/services/updater_service.h"
#include "framework/services/window_service.h"

namespace zev::framework::services {
namespace {

// Holds a name so that its commands end in a regular not-supported answer. It adds no signals or
// slots, so it does without Q_OBJECT.
class UnsupportedService final : public Service {
  public:
    explicit UnsupportedService(QString name) : Service(std::move(name)) {}

    void handle(App &, const CallOrigin &, const QString &command, const QJsonObject &,
                Reply reply) override {
        reply(not_supported(name(), command));
    }
};

} // namespace

std::unique_ptr<Service> create_opener_service() {
    // QStringLiteral works at compile time, so the macro must expand to a string literal.
    return std::make_unique<OpenerService>(QStringLiteral(ZEV_PUBLIC_WEB_ORIGIN));
}
std::unique_ptr<Service> create_dialog_service() {
    return std::make_unique<DialogService>();
}
std::unique_ptr<Service> create_fs_service() {
    return std::make_unique<FsService>();
}
std::unique_ptr<Service> create_http_service() {
    return std::make_unique<HttpService>();
}
std::unique_ptr<Service> create_notification_service() {
    return std::make_unique<NotificationService>();
}
std::unique_ptr<Service> create_os_service() {
    return std::make_unique<OsService>();
}
std::unique_ptr<Service> create_updater_service() {
    return std::make_unique<UpdaterService>();
}
std::unique_ptr<Service> create_process_service() {
    return std::make_unique<ProcessService>();
}

std::vector<std::unique_ptr<Service>> create_core_services() {
    std::vector<std::unique_ptr<Service>> core;
    // resource_table looks this service up by its name; without it, ids would land in a fallback
    // table that the close command does not reach.
    core.push_back(std::make_unique<ResourcesService>());
    core.push_back(std::make_unique<WindowService>());
    core.push_back(std::make_unique<ImageService>());
    for (const auto *name : {"app", "event", "webview", "menu", "tray", "path"}) {
        core.push_back(std::make_unique<UnsupportedService>(QString::fromLatin1(name)));
    }
    return core;
}

} // namespace zev::framework::services
