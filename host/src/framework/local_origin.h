#pragma once

#include <QString>
#include <QUrl>

namespace zev::framework {

// The host's own origin: the embedded assets are served on it and only its pages get the bridge.
inline constexpr char kLocalScheme[] = "zev";
inline constexpr char kLocalHost[] = "desktop.localhost";

[[nodiscard]] QString local_origin();              // "zev://desktop.localhost"
[[nodiscard]] QUrl local_url(const QString &path); // path relative to the origin, e.g. "index.html"
[[nodiscard]] bool is_local_origin(const QUrl &url);

} // namespace zev::framework
