#pragma once

#include "framework/service.h"

#include <QHash>
#include <memory>

namespace zev::framework {
class App;
}

namespace zev::framework::services {

// Something the page holds by id (an image, an offered update, an HTTP request or body).
class Resource {
  public:
    virtual ~Resource() = default;
};

// The ids the page holds. Ids are never reused within a process, so a stale id can never reach
// another caller's resource.
class ResourceTable {
  public:
    quint64 add(std::shared_ptr<Resource> resource);

    template <typename T> [[nodiscard]] std::shared_ptr<T> get(quint64 id) const {
        return std::dynamic_pointer_cast<T>(resources_.value(id));
    }

    bool close(quint64 id);
    [[nodiscard]] qsizetype size() const { return resources_.size(); }

  private:
    quint64 next_id_ = 1;
    QHash<quint64, std::shared_ptr<Resource>> resources_;
};

// "resources": close releases any resource by id.
class ResourcesService final : public Service {
    Q_OBJECT

  public:
    ResourcesService();

    [[nodiscard]] ResourceTable &table() { return table_; }

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

  private:
    ResourceTable table_;
};

// The application's resource table (held by the "resources" service).
[[nodiscard]] ResourceTable &resource_table(App &app);

} // namespace zev::framework::services
