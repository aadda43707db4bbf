/*
 * Declares the image resource and the service that creates it and reads its size. An image is set
 * once at construction, and image() lends a reference that must not outlive the resource.
 */
#pragma once

#include "framework/service.h"
#include "framework/services/resource_table.h"

#include <QImage>

namespace zev::framework::services {

// An image the page made with "plugin:image|from_bytes" (the overlay badge).
class ImageResource final : public Resource {
  public:
    explicit ImageResource(QImage image) : image_(std::move(image)) {}
    [[nodiscard]] const QImage &image() const { return image_; }

  private:
    QImage image_;
};

class ImageService final : public Service {
    Q_OBJECT

  public:
    ImageService();

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;
};

} // namespace zev::framework::services
