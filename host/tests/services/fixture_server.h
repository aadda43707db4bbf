#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>

// Test bytes that are not one repeated value, so a lost or reordered piece shows.
[[nodiscard]] QByteArray patterned_bytes(qsizetype size);

// A small HTTP/1.1 server on 127.0.0.1 for service tests: one request per connection, answered
// by a handler, over TLS when given a certificate. Lives on the test's thread and its event loop.
class FixtureServer : public QObject {
    Q_OBJECT

  public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    using Handler = std::function<Response(const Request &)>;
    struct Tls {
        QString certificate_file; // PEM
        QString key_file;         // PEM, an EC key
    };

    explicit FixtureServer(Handler handler, std::optional<Tls> tls = std::nullopt);

    [[nodiscard]] quint16 port() const { return server_->serverPort(); }
    [[nodiscard]] QByteArray origin() const;
    [[nodiscard]] const QList<Request> &requests() const { return requests_; }

  private:
    void serve(QTcpSocket *socket);

    bool tls_ = false;
    std::unique_ptr<QTcpServer> server_;
    Handler handler_;
    QList<Request> requests_;
};
