#pragma once

#include "context/asset_source.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <memory>

namespace zev::framework {

// Steps from a request URL to the table key: cut at "?"/"#", take the part after the local
// origin, drop one trailing "/", percent-decode, empty means "index.html", join the components
// (backslash separates too) under one leading "/".
[[nodiscard]] QString asset_key_for_url(const QString &url_text);

struct AssetResponse {
    bool ok = false;    // false: the framework answers with an error
    QString served_key; // the table key that answered
    QByteArray content_type;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The whole answer to one request: look-up with the fall-backs to key + ".html",
// key + "/index.html" and "/index.html", decompression into a fresh buffer, content type.
[[nodiscard]] AssetResponse resolve_asset_request(const context::AssetSource &assets, const QString &url_text,
                                                  const QString &page_origin);

// The MIME type of a served asset: by extension when the key answered directly, by content
// when a fall-back page answered (or the extension is unknown).
[[nodiscard]] QByteArray content_type_for(const QString &requested_key, bool exact_hit,
                                          const QByteArray &body);

// Serves the local origin from the context's embedded assets.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    explicit AssetSchemeHandler(std::shared_ptr<const context::AssetSource> assets,
                                QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

  private:
    std::shared_ptr<const context::AssetSource> assets_;
};

// Registers the local scheme as secure, local and CORS-enabled; before any QApplication exists.
void register_local_scheme();

} // namespace zev::framework
