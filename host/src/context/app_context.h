#pragma once

#include "context/asset_source.h"
#include "context/embedded_assets.h"
#include "context/permission_list.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zev::context {

struct WindowConfig {
    QString label;
    QString url; // an embedded asset path, relative to the local origin
    QString title;
    int width = 0;
    int height = 0;
    bool decorations = true;
    bool drag_drop_enabled = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool focus = true;
    bool visible = true;
    bool shadow = true;
    bool center = false;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool use_https_scheme = false;
    bool create = true; // created when the application starts
};

struct UpdaterConfig {
    QStringList endpoints; // URL templates with {{target}}, {{arch}} and {{current_version}}
    QString pubkey;        // Base64 of a minisign public key file
};

struct AppConfiguration {
    QString product_name;
    QString version;
    QString identifier;
    std::vector<WindowConfig> windows;
    QUrl dev_url;
    QString frontend_dist;
    QStringList bundle_icons;
    UpdaterConfig updater;
    bool csp_enabled = false;
    QUrl storage_origin; // the object storage the page's HTTP requests may reach
    // SHA-256 of the local service's development certificate: accepted, despite its TLS errors,
    // on the storage and update origins alone. Empty in a release build (the system's store only).
    QByteArray dev_certificate_sha256;

    [[nodiscard]] const WindowConfig *window(const QString &label) const;
};

struct SemanticVersion {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QString pre;
    QString build;

    // Strict SemVer 2.0 text; nullopt when the text is not a version.
    [[nodiscard]] static std::optional<SemanticVersion> parse(const QString &text);
    [[nodiscard]] QString to_string() const;
    friend bool operator==(const SemanticVersion &, const SemanticVersion &) = default;
};

struct PackageDescription {
    QString name;
    SemanticVersion version;
    QString authors;
    QString description;
    QString package_name;
};

struct WindowIcon {
    std::span<const std::uint8_t> rgba; // rows top to bottom, 8-bit RGBA
    int width = 0;
    int height = 0;

    // A deep copy, so the image can outlive nothing and be handed to Qt freely.
    [[nodiscard]] QImage to_image() const;
};

// The application context: every setting the host has, built once per process at start-up
// and read-only afterwards (shared by the web view's request handlers and the bridge).
struct AppContext {
    AppConfiguration configuration;
    PackageDescription package;
    PermissionList permission_list;
    std::shared_ptr<const AssetSource> assets;
    WindowIcon default_window_icon;
};

// Assembles the context from the compiled-in constants and the embedded-asset descriptor.
// A constant that cannot be parsed throws std::logic_error (the caller treats it as a panic).
[[nodiscard]] AppContext build_app_context(EmbeddedAssetDescriptor descriptor);

} // namespace zev::context
