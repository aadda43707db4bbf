#pragma once

#include "framework/service.h"

#include <QHash>
#include <memory>

class QNetworkAccessManager;
class QWebEngineUrlRequestJob;

namespace zev::framework::services {

class BodySchemeHandler;
class PendingRequest;
class ResponseBody;

// "http": requests to the object storage on behalf of the page, only to URLs of the command's
// scope (redirects included) and over TLS that the system trusts, or the build's development
// certificate on its storage origin.
//
// Bytes never cross the bridge whole, either way:
//   fetch {url, method?, headers?, bodyLength?}   makes the request (nothing is sent yet);
//   fetch_send {rid, body?}                        sends it: a body of bodyLength bytes comes in
//       pieces of Base64, one per call, each answered null once there is room for the next (the
//       request is already on its way); the call that completes the body answers the status,
//       headers and the body's rid (so does any call made after the answer arrived);
//   fetch_read_body {rid}                          answers {url}: a one-time body address on the
//       host's own scheme that the page reads with XMLHttpRequest as a stream;
//   fetch_cancel, fetch_cancel_body                drop a request or a body and free their memory.
class HttpService final : public Service {
    Q_OBJECT

  public:
    // The largest piece one fetch_send takes, and how much may wait for the network before a
    // piece is answered only once the network took some.
    static constexpr qint64 kMaxPiece = 4 * 1024 * 1024;
    static constexpr qint64 kUploadBuffer = 4 * 1024 * 1024;

    HttpService();
    ~HttpService() override;

    void attach(App &app) override;
    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

    // Answers a request for a body address (the web engine's scheme handler calls this).
    bool open_body(const QString &token, QWebEngineUrlRequestJob *job);

  private:
    QNetworkAccessManager &network();

    void fetch(App &app, const CallOrigin &origin, const QJsonObject &args, const Reply &reply);
    void send(App &app, const CallOrigin &origin, const QJsonObject &args, const Reply &reply);
    void start(App &app, const CallOrigin &origin, quint64 id,
               const std::shared_ptr<PendingRequest> &pending);
    void read_body(App &app, quint64 id, const Reply &reply);

    QNetworkAccessManager *network_ = nullptr; // child of this service
    BodySchemeHandler *body_scheme_ = nullptr; // child of this service
    QHash<QString, std::weak_ptr<ResponseBody>> bodies_by_token_;
};

} // namespace zev::framework::services
