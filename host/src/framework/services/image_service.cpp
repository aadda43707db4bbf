/*
 * Turns bytes from the page into decoded images and reports their size. A call to from_bytes
 * decodes, checks and stores the image in the app's resource table, then answers the id; size
 * takes that id back and looks the image up. The service keeps no images itself, so the table is
 * the state both commands share.
 */
#include "framework/services/image_service.h"

#include "framework/services/service_support.h"

#include <QJsonObject>

namespace zev::framework::services {
namespace {

// Badges are 16 x 16; anything near this bound is not an icon and only costs memory.
constexpr int kMaxImageSide = 4096;

} // namespace

ImageService::ImageService() : Service(QStringLiteral("image")) {}

void ImageService::handle(App &app, const CallOrigin &, const QString &command, const QJsonObject &args,
                          Reply reply) {
    if (command == u"from_bytes") {
        auto image = QImage::fromData(bytes_arg(args, QStringLiteral("bytes")));
        if (image.isNull()) {
            reply(failure(QStringLiteral("the bytes are not an image in a known format")));
            return;
        }
        // The bound is inclusive and applies to each side separately: 4096 x 10 passes, 4097 x 10
        // is refused.
        if (image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
            reply(failure(QStringLiteral("the image is larger than %1 pixels on a side").arg(kMaxImageSide)));
            return;
        }
        // Converting here gives every stored image one layout, four bytes per pixel in the order
        // R, G, B, A, whatever format the input had.
        const auto id = resource_table(app).add(
            std::make_shared<ImageResource>(image.convertToFormat(QImage::Format_RGBA8888)));
        reply({.value = static_cast<double>(id), .error = {}});
        return;
    }
    if (command == u"size") {
        const auto image = resource_table(app).get<ImageResource>(id_arg(args, QStringLiteral("rid")));
        if (!image) {
            reply(failure(QStringLiteral("no image with this id")));
            return;
        }
        reply({.value = QJsonObject{{QStringLiteral("width"), image->image().width()},
                                    {QStringLiteral("height"), image->image().height()}},
               .error = {}});
        return;
    }
    reply(not_supported(name(), command));
}

} // namespace zev::framework::services
