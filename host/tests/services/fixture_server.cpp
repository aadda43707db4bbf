/*
 * A small HTTP/1.1 server for tests, plain or over TLS, listening on the loopback address. Each
 * accepted socket goes to serve(), which gathers bytes until a request is complete, records it,
 * asks the handler for a response, writes that and closes. A connection therefore carries one
 * request, and everything runs from the Qt event loop.
 */
#include "fixture_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

namespace {

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray read_file(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The shifted term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 512
// is 1. Blocks that are swapped or lost in a transfer therefore show up, though the whole pattern
// starts over after 131072 bytes.
QByteArray patterned_bytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31) ^ (i >> 9));
    }
    return bytes;
}

FixtureServer::FixtureServer(Handler handler, std::optional<Tls> tls)
    : tls_(tls.has_value()), handler_(std::move(handler)) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        auto configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(read_file(tls->certificate_file), QSsl::Pem));
        // The key is read as an EC key in PEM form; a key of another type would give a null
        // QSslKey.
        configuration.setPrivateKey(QSslKey(read_file(tls->key_file), QSsl::Ec, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // Port 0 lets the system choose a free port, so the address is known only once the server
    // listens.
    server_->listen(QHostAddress::LocalHost, 0);
    // A TLS connection is pending only once its handshake is done, after newConnection.
    const auto take = [this] {
        // Takes whatever is pending, and a null pointer ends the loop, so it does no harm when
        // both signals fire for one connection.
        while (auto *socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            serve(socket);
        }
    };
    connect(server_.get(), &QTcpServer::newConnection, this, take);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, take);
}

QByteArray FixtureServer::origin() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + QByteArray::number(port());
}

// The buffer and the header position are shared with the lambda and live as long as its
// connection, since a request may arrive in several pieces.
void FixtureServer::serve(QTcpSocket *socket) {
    auto buffer = std::make_shared<QByteArray>();
    auto header_end = std::make_shared<qsizetype>(-1);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, header_end] {
        buffer->append(socket->readAll());
        if (*header_end < 0) {
            *header_end = buffer->indexOf("\r\n\r\n");
        }
        const auto end = *header_end;
        if (end < 0) {
            return;
        }
        Request request;
        const auto lines = buffer->left(end).split('\n');
        const auto first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
            }
        }
        // Names were stored in lower case, hence this spelling. Without the header the body counts
        // as empty and the request is complete at once.
        const auto length = request.headers.value("content-length", "0").toLongLong();
        buffer->reserve(end + 4 + length);
        // The body starts 4 bytes after the header end, past the blank line. With end at 100 and a
        // length of 10, the request is complete at 114 bytes; until then the next readyRead parses
        // again.
        if (buffer->size() - (end + 4) < length) {
            return;
        }
        request.body = buffer->mid(end + 4, length);
        requests_.append(request);
        const auto response = handler_(request);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Fixture\r\n";
        for (const auto &[name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
        }
        // 204 and 304 responses have no body, so no length is announced for them.
        if (response.status != 204 && response.status != 304) {
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        socket->write(response.body);
        // Closes only after the pending bytes have been written.
        socket->disconnectFromHost();
        // Without this, further bytes from the client would run the lambda again and record and
        // answer the same request twice.
        disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
    });
}
