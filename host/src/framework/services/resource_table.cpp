#include "framework/services/resource_table.h"

#include "framework/app.h"
#include "framework/services/service_support.h"

namespace zev::framework::services {

quint64 ResourceTable::add(std::shared_ptr<Resource> resource) {
    const auto id = next_id_++;
    resources_.insert(id, std::move(resource));
    return id;
}

bool ResourceTable::close(quint64 id) {
    return resources_.remove(id) > 0;
}

ResourcesService::ResourcesService() : Service(QStringLiteral("resources")) {}

void ResourcesService::handle(App &, const CallOrigin &, const QString &command, const QJsonObject &args,
                              Reply reply) {
    if (command != u"close") {
        reply(not_supported(name(), command));
        return;
    }
    // Closing an id that is already gone is not an error: the page releases handles it no longer
    // trusts (superseded updates) and must not fail there.
    table_.close(id_arg(args, QStringLiteral("rid")));
    reply({});
}

ResourceTable &resource_table(App &app) {
    if (auto *service = qobject_cast<ResourcesService *>(app.service(QStringLiteral("resources")))) {
        return service->table();
    }
    // Without a registered "resources" service the ids still work; they just cannot be closed.
    static ResourceTable unregistered;
    return unregistered;
}

} // namespace zev::framework::services
