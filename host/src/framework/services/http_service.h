#pragma once

#include "framework/service.h"

#include <QPointer>

class QNetworkAccessManager;

namespace zev::framework::services {

// "http": requests to the object storage on behalf of the page. A request is made with fetch
// (nothing is sent yet), sent with fetch_send (answering the status and headers), and its body
// is read in pieces with fetch_read_body, so large bodies never sit whole in one message.
// Only URLs of the command's scope are reached, redirects included.
class HttpService final : public Service {
    Q_OBJECT

  public:
    // The most one fetch_read_body answers; the page asks again until `done`.
    static constexpr qint64 kBodyChunk = 4 * 1024 * 1024;

    HttpService();

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

  private:
    QNetworkAccessManager &network();

    void fetch(App &app, const CallOrigin &origin, const QJsonObject &args, const Reply &reply);
    void send(App &app, const CallOrigin &origin, quint64 id, const Reply &reply);
    void read_body(App &app, quint64 id, const Reply &reply);

    QNetworkAccessManager *network_ = nullptr; // child of this service
};

} // namespace zev::framework::services
