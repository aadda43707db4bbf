#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

class QWebEngineUrlRequestJob;

namespace zev::framework::services {

// "zev-body:<token>": one-time addresses from which the page reads answers of the HTTP service
// with XMLHttpRequest, so a body crosses into the page as a byte stream instead of Base64 inside
// the bridge's JSON. Registered as secure and CORS-enabled, like the local origin that reads it.
inline constexpr char kBodyScheme[] = "zev-body";

// Before the Qt application exists.
void register_body_scheme();

[[nodiscard]] QString body_address(const QString &token);

// Serves GET requests from the host's own pages; `open` answers the job for a token it knows
// and returns false for any other, which fails the request.
class BodySchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    using Opener = std::function<bool(const QString &token, QWebEngineUrlRequestJob *job)>;

    explicit BodySchemeHandler(Opener open, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

  private:
    Opener open_;
};

} // namespace zev::framework::services
