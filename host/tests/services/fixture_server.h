#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for service tests: one request per connection, answered
// by a handler. Lives on the test's thread and its event loop.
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

    explicit FixtureServer(Handler handler);

    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    [[nodiscard]] QByteArray origin() const;
    [[nodiscard]] const QList<Request> &requests() const { return requests_; }

  private:
    void serve(QTcpSocket *socket);

    QTcpServer server_;
    Handler handler_;
    QList<Request> requests_;
};
