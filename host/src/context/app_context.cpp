/*
 * Builds the application context from generated constants and the given asset descriptor. An
 * invalid development URL or package version throws, so a partly filled context is never returned.
 * The other functions find a window's settings by label and turn raw icon pixels into an image.
 */
#include "context/app_context.h"

#include "context/generated_config.h"

#include <stdexcept>

namespace zev::context {

// The first match wins; the pointer refers into `windows`, so changing that vector can invalidate
// it.
const WindowConfig *AppConfiguration::window(const QString &label) const {
    for (const auto &w : windows) {
        if (w.label == label) {
            return &w;
        }
    }
    return nullptr;
}

QImage WindowIcon::to_image() const {
    // A 32 by 32 icon needs exactly 4096 bytes; a mismatch gives a null image instead of reading
    // past the span.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        return {};
    }
    // QImage only borrows the pixels here; copy() gives the result its own.
    return QImage(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888).copy();
}

AppContext build_app_context(EmbeddedAssetDescriptor descriptor) {
    auto record = generated::configuration_record();
    AppContext context;

    context.configuration = std::move(record.configuration);
    context.configuration.dev_url = QUrl(record.dev_url, QUrl::StrictMode);
    if (!context.configuration.dev_url.isValid()) {
        throw std::logic_error("the development URL of the configuration does not parse");
    }

    const auto version = SemanticVersion::parse(record.package_version);
    if (!version) {
        throw std::logic_error("the package version is not a semantic version");
    }
    context.package = PackageDescription{
        .name = record.package_name,
        .version = *version,
        .authors = record.authors,
        .description = record.description,
        .package_name = record.package_crate_name,
    };

    context.permission_list = build_permission_list();
    context.assets = std::make_shared<const AssetSource>(descriptor);
    context.default_window_icon = WindowIcon{generated::default_window_icon_rgba(), 32, 32};
    return context;
}

} // namespace zev::context
