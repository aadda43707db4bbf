/*
 * Carries the page's HTTP requests over Qt's network classes in steps the page drives. `fetch`
 * checks the URL and headers and stores a request record; the first `fetch_send` starts it, and
 * further calls add body pieces. When the status arrives, the network reply moves from that record
 * into a second one, whose body the page gets through `fetch_read_body` as a one-time address
 * served by `open_body`. Both records live in the resource table under ids the page passes back as
 * `rid`.
 */
#include "framework/services/http_service.h"

#include "framework/app.h"
#include "framework/app_window.h"
#include "framework/bridge/permission_check.h"
#include "framework/dev_certificate_trust.h"
#include "framework/services/http_body_pipe.h"
#include "framework/services/http_body_scheme.h"
#include "framework/services/http_headers.h"
#include "framework/services/http_response_body.h"
#include "framework/services/http_upload_stream.h"
#include "framework/services/resource_table.h"
#include "framework/services/scope.h"
#include "framework/services/service_support.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <optional>

Q_LOGGING_CATEGORY(lcHttp, "zev.http")

namespace zev::framework::services {

// A request made by fetch: its body arrives through fetch_send, and the first fetch_send starts it.
class PendingRequest final : public Resource {
  public:
    QNetworkRequest request;
    QByteArray method;
    qint64 body_length = 0;
    QPointer<UploadStream> upload;        // a child of the reply
    QPointer<QNetworkReply> reply;        // set once sent, cleared when the answer takes it over
    Service::Reply waiting;               // the fetch_send call not answered yet
    std::optional<CommandResult> outcome; // the answer, when it came while no call waited
    // The receiver of the reply's signals; gone first, since abort() signals at once.
    std::unique_ptr<QObject> connections = std::make_unique<QObject>();

    ~PendingRequest() override {
        connections.reset();
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
        // A held fetch_send call is answered even when its request is dropped, or the page's
        // promise would stay open. If none is held, this does nothing.
        answer_waiting(failure(QStringLiteral("request cancelled")));
    }

    // Answers the waiting fetch_send call; false when none waits.
    bool answer_waiting(CommandResult result) {
        if (!waiting) {
            return false;
        }
        // The callback is moved out and cleared before it runs, so code that re-enters from it
        // finds no waiting call and cannot answer twice.
        auto call = std::move(waiting);
        waiting = nullptr;
        call(std::move(result));
        return true;
    }

    // The body is not complete and little enough of it waits for the network: the page may send
    // the next piece.
    [[nodiscard]] bool ready_for_piece() const {
        // A request without a body has no upload and so is never ready for a piece: its fetch_send
        // call waits for the answer itself.
        return upload && !upload->complete() && upload->buffered() <= HttpService::kUploadBuffer;
    }
};

namespace {

// The list holds the scope of the grant that matched `command`, if that grant names one, followed
// by the scope of the whole "http" service.
std::vector<const context::ScopeRules *> scopes_for(App &app, const CallOrigin &origin,
                                                    const QString &command) {
    const auto &list = app.context().permission_list;
    const auto *grant = matching_grant(list, origin, command);
    std::vector<const context::ScopeRules *> scopes;
    if (grant != nullptr && grant->scope_id) {
        scopes.push_back(list.command_scope(*grant->scope_id));
    }
    scopes.push_back(list.service_scope(QStringLiteral("http")));
    return scopes;
}

QJsonArray header_pairs(const QNetworkReply &reply) {
    QJsonArray headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        // An array of pairs keeps the order of the reply's headers, whereas a QJsonObject would
        // sort them by name.
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    }
    return headers;
}

QString network_error_text(const QNetworkReply &reply) {
    return QStringLiteral("network error: %1").arg(reply.errorString());
}

QString fetch_argument_error(const QString &key, const QString &reason) {
    return QStringLiteral("invalid argument `%1` of command `plugin:http|fetch`: %2").arg(key, reason);
}

// Releases a resource once the signal being handled has returned: a record must not be
// destroyed from inside one of its own connections.
void close_later(App &app, quint64 id) {
    // The queued call names the record by id, so it does not keep the record alive. With `app` as
    // the context object, Qt drops the call if `app` is destroyed first.
    QMetaObject::invokeMethod(
        &app, [&app, id] { resource_table(app).close(id); }, Qt::QueuedConnection);
}

QString random_token() {
    QString token;
    for (int i = 0; i < 4; ++i) {
        // Four 64-bit values give 64 hex digits. The padding keeps the length fixed: a value of
        // 0x1f would otherwise add two digits instead of sixteen.
        token += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    }
    return token;
}

} // namespace

HttpService::HttpService() : Service(QStringLiteral("http")) {}

HttpService::~HttpService() = default;

QNetworkAccessManager &HttpService::network() {
    // Created on first use and not in the constructor, because services are constructed before the
    // Qt application that the manager needs.
    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
        // Each redirect is checked against the scope before it is followed (see start()).
        network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return *network_;
}

void HttpService::attach(App &app) {
    // Installing a handler on a profile does not pass ownership, so the service is its parent.
    // That also keeps the captured `this` valid for as long as the handler exists.
    body_scheme_ = new BodySchemeHandler(
        [this](const QString &token, QWebEngineUrlRequestJob *job) { return open_body(token, job); }, this);
    app.main_window().view().page()->profile()->installUrlSchemeHandler(kBodyScheme, body_scheme_);
}

void HttpService::handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                         Reply reply) {
    if (command == u"fetch") {
        fetch(app, origin, args, reply);
    } else if (command == u"fetch_send") {
        send(app, origin, args, reply);
    } else if (command == u"fetch_read_body") {
        read_body(app, id_arg(args, QStringLiteral("rid")), reply);
    } else if (command == u"fetch_cancel") {
        const auto id = id_arg(args, QStringLiteral("rid"));
        // The typed look-up keeps this command from closing a response body by its id. Closing
        // destroys the record once nothing else holds it, and its destructor answers a held
        // fetch_send with "request cancelled". An id that is no longer known still gets a success.
        if (resource_table(app).get<PendingRequest>(id)) {
            resource_table(app).close(id);
        }
        reply({});
    } else if (command == u"fetch_cancel_body") {
        const auto id = id_arg(args, QStringLiteral("rid"));
        // If the page is in the middle of reading this body, closing the record fails the pipe, so
        // the read ends in an error and not in a short body.
        if (resource_table(app).get<ResponseBody>(id)) {
            resource_table(app).close(id);
        }
        reply({});
    } else {
        reply(not_supported(name(), command));
    }
}

void HttpService::fetch(App &app, const CallOrigin &origin, const QJsonObject &args, const Reply &reply) {
    const auto url_text = args.value(QStringLiteral("url")).toString();
    if (!url_in_scope(url_text, scopes_for(app, origin, QStringLiteral("plugin:http|fetch")))) {
        qCWarning(lcHttp) << "fetch refused: the URL is outside the storage scope";
        // The query and the user info are cut from the quoted URL, since either can carry
        // credentials.
        reply(
            failure(QStringLiteral("url not allowed: %1 is outside the permitted scope")
                        .arg(QUrl(url_text).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString())));
        return;
    }
    if (args.contains(QStringLiteral("body"))) {
        reply(failure(fetch_argument_error(
            QStringLiteral("body"), QStringLiteral("the body goes through fetch_send; give bodyLength"))));
        return;
    }
    // Upper case matters later: `start` compares the method with "GET" and "HEAD" to decide
    // whether an empty body is sent.
    const auto method =
        optional_text_arg(args, QStringLiteral("method")).value_or(QStringLiteral("GET")).toUpper();
    if (!is_http_token(method)) {
        reply(failure(fetch_argument_error(QStringLiteral("method"), QStringLiteral("not a method"))));
        return;
    }
    auto pending = std::make_shared<PendingRequest>();
    pending->request = QNetworkRequest(QUrl(url_text, QUrl::StrictMode));
    pending->method = method.toLatin1();
    // A missing bodyLength reads as 0, which `send` and `start` treat as a request without a body.
    pending->body_length = static_cast<qint64>(args.value(QStringLiteral("bodyLength")).toDouble());
    for (const auto &pair : args.value(QStringLiteral("headers")).toArray()) {
        // An entry that is not an array yields an empty name, which `header_refusal` rejects as
        // not a header name.
        const auto items = pair.toArray();
        const auto header = items.at(0).toString();
        const auto value = items.at(1).toString();
        if (auto refusal = header_refusal(header, value)) {
            reply(failure(fetch_argument_error(QStringLiteral("headers"), *refusal)));
            return;
        }
        // `setRawHeader` replaces an earlier value, so a name given twice goes out with the last
        // one.
        pending->request.setRawHeader(header.toLatin1(), value.toUtf8());
    }
    // The record enters the table after every header has passed, so a refused fetch leaves nothing
    // behind. Nothing has been sent yet at this point.
    const auto id = resource_table(app).add(pending);
    reply({.value = static_cast<double>(id), .error = {}});
}

void HttpService::send(App &app, const CallOrigin &origin, const QJsonObject &args, const Reply &reply) {
    const auto id = id_arg(args, QStringLiteral("rid"));
    // This shared pointer keeps the record alive until the method returns, even after `close` has
    // dropped the table's reference.
    auto pending = resource_table(app).get<PendingRequest>(id);
    if (!pending) {
        reply(failure(QStringLiteral("no request with this id waits to be sent")));
        return;
    }
    // There is room for one held call. Overwriting it would leave the earlier promise without an
    // answer.
    if (pending->waiting) {
        reply(failure(QStringLiteral("the previous piece of this body is still on its way")));
        return;
    }
    if (pending->outcome) {
        // The answer came while the page was preparing this piece: the piece is not needed.
        auto outcome = std::move(*pending->outcome);
        resource_table(app).close(id);
        reply(std::move(outcome));
        return;
    }
    // A broken body sequence ends the request: storage must never receive part of a body as if
    // it were the whole of it.
    const auto refuse = [&](const QString &error) {
        qCWarning(lcHttp) << "request dropped:" << error;
        // The current call is not in `waiting` yet, so the record's destructor cannot answer it
        // and the reply below is its one answer.
        resource_table(app).close(id);
        reply(failure(error));
    };
    const auto piece = bytes_arg(args, QStringLiteral("body"));
    // Checked before `start`, so an oversized first piece does not open a connection.
    if (piece.size() > kMaxPiece) {
        refuse(QStringLiteral("a piece of the body is larger than %1 bytes").arg(kMaxPiece));
        return;
    }
    // The request starts before the piece is appended, because `start` creates the upload stream
    // that takes it.
    if (!pending->reply) {
        start(app, origin, id, pending);
    }
    // Bytes sent for a bodyLength of 0 also enter this branch; they find no upload stream and are
    // refused as too long.
    if (pending->body_length > 0 || !piece.isEmpty()) {
        auto *upload = pending->upload.data();
        if (upload == nullptr || !upload->append(piece)) {
            refuse(QStringLiteral("the body is longer than its bodyLength"));
            return;
        }
        // An empty piece says the body is over. With a bodyLength of 10 and 6 bytes received, it
        // drops the request with "ended after 6 of 10 bytes".
        if (piece.isEmpty() && !upload->complete()) {
            refuse(QStringLiteral("the body ended after %1 of %2 bytes")
                       .arg(upload->received())
                       .arg(upload->length()));
            return;
        }
    }
    // The call is stored first and then released at once if there is buffer space. Otherwise
    // `drained` releases it later, or, once the body is complete, the answer does. An empty result
    // asks for the next piece, while the answer carries an object with the status.
    pending->waiting = reply;
    if (pending->ready_for_piece()) {
        pending->answer_waiting({});
    }
}

void HttpService::start(App &app, const CallOrigin &origin, quint64 id,
                        const std::shared_ptr<PendingRequest> &pending) {
    // The lambdas below capture this raw pointer because a shared one would keep the record alive
    // from its own connections. It stays valid in them, since the record destroys `connections`
    // before anything else.
    auto *request = pending.get();
    QNetworkReply *network_reply = nullptr;
    if (request->body_length > 0) {
        auto *upload = new UploadStream(request->body_length);
        // With the length declared and buffering off, the network sends pieces as they come.
        request->request.setHeader(QNetworkRequest::ContentLengthHeader, request->body_length);
        request->request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        network_reply = network().sendCustomRequest(request->request, request->method, upload);
        // The reply exists only after the send call, so the stream gets its parent here. It then
        // lives as long as the reply that reads from it, even after the request record is gone.
        upload->setParent(network_reply);
        request->upload = upload;
        connect(upload, &UploadStream::drained, request->connections.get(), [request] {
            if (request->ready_for_piece()) {
                request->answer_waiting({});
            }
        });
    } else if (request->method == "GET" || request->method == "HEAD") {
        network_reply = network().sendCustomRequest(request->request, request->method);
    } else {
        // An empty body still goes out with its length, which servers expect of a PUT or POST.
        network_reply = network().sendCustomRequest(request->request, request->method, QByteArray());
    }
    request->reply = network_reply;
    DevCertificateTrust(app.context().configuration).guard(*network_reply);

    // Redirects are checked against the grant for fetch_send, while the first URL was checked
    // against the one for fetch. The list holds pointers, so the permission rules must stay in
    // place while the request runs.
    const auto scopes = scopes_for(app, origin, QStringLiteral("plugin:http|fetch_send"));
    // The manager's policy holds a redirect until `redirectAllowed` is emitted, so aborting here
    // means the refused target is not contacted.
    connect(network_reply, &QNetworkReply::redirected, request->connections.get(),
            [network_reply, scopes](const QUrl &target) {
                if (url_in_scope(target.toString(QUrl::FullyEncoded), scopes)) {
                    emit network_reply->redirectAllowed();
                } else {
                    qCWarning(lcHttp) << "redirect out of the storage scope refused";
                    network_reply->abort();
                }
            });
    // The answer goes to the waiting fetch_send call as soon as the status and headers are known
    // (or the request ended without them), or to the next call when none waits.
    const auto answer = [&app, id, request, network_reply] {
        // Two signals lead here and can fire repeatedly. Once an outcome is stored or the reply is
        // handed over, a further run would create a second body record for the same reply.
        if (request->outcome || !request->reply) {
            return;
        }
        // A held call takes the result and the record can go. Without one, the result stays in
        // `outcome`, and the record must remain until the next fetch_send collects it.
        const auto settle = [&app, id, request](CommandResult result) {
            if (request->answer_waiting(std::move(result))) {
                close_later(app, id);
            } else {
                request->outcome = std::move(result);
            }
        };
        const auto status = network_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status on a finished reply means the request ended before any HTTP answer, for
        // example because the connection failed.
        if (!status.isValid()) {
            if (!network_reply->isFinished()) {
                return; // a redirect's headers: wait for the final answer
            }
            settle(failure(network_reply->error() == QNetworkReply::OperationCanceledError
                               ? QStringLiteral("request cancelled")
                               : network_error_text(*network_reply)));
            return;
        }
        const auto code = status.toInt();
        // An unfinished 302 with a Location is skipped, as the final answer is still to come. A
        // 304 without a Location passes on to the page.
        if (code >= 300 && code < 400 && !network_reply->isFinished() &&
            network_reply->header(QNetworkRequest::LocationHeader).isValid()) {
            return; // being redirected
        }
        // The body outlives the request record: it takes the reply over.
        request->reply = nullptr;
        // The callback needs an id that `add` returns only after the body is constructed, so both
        // share this holder. The constructor just connects signals, and the callback cannot run
        // before a pipe exists, so it does not see the initial 0.
        auto body_id = std::make_shared<quint64>(0);
        *body_id = resource_table(app).add(
            std::make_shared<ResponseBody>(network_reply, [&app, body_id] { close_later(app, *body_id); }));
        // A status such as 404 is delivered as a value too; `error` is kept for requests that
        // ended without a status. The "rid" here is the body's id, not the request's.
        settle({.value =
                    QJsonObject{
                        {QStringLiteral("status"), code},
                        {QStringLiteral("statusText"),
                         network_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()},
                        {QStringLiteral("url"), network_reply->url().toString(QUrl::FullyEncoded)},
                        {QStringLiteral("headers"), header_pairs(*network_reply)},
                        {QStringLiteral("rid"), static_cast<double>(*body_id)}},
                .error = {}});
    };
    connect(network_reply, &QNetworkReply::metaDataChanged, request->connections.get(), answer);
    connect(network_reply, &QNetworkReply::finished, request->connections.get(), answer);
}

void HttpService::read_body(App &app, quint64 id, const Reply &reply) {
    auto body = resource_table(app).get<ResponseBody>(id);
    if (!body) {
        reply(failure(QStringLiteral("no response body with this id")));
        return;
    }
    if (!body->claim()) {
        reply(failure(QStringLiteral("the body is already being read")));
        return;
    }
    // Tokens whose body was closed before the address was opened are swept here, because otherwise
    // an entry leaves the map only when its address is requested.
    for (auto it = bodies_by_token_.begin(); it != bodies_by_token_.end();) {
        it = it->expired() ? bodies_by_token_.erase(it) : std::next(it);
    }
    const auto token = random_token();
    // The map holds weak references, so an address does not keep its body alive: once the record
    // is closed, the address stops working.
    bodies_by_token_.insert(token, body);
    reply({.value = QJsonObject{{QStringLiteral("url"), body_address(token)}}, .error = {}});
}

bool HttpService::open_body(const QString &token, QWebEngineUrlRequestJob *job) {
    // `take` removes the token as it looks it up, so a second request for the same address fails
    // as not found.
    const auto body = bodies_by_token_.take(token).lock();
    if (!body) {
        return false;
    }
    // The pipe belongs to the job and is destroyed with it, which lets the body record settle if
    // the page stops early. The type is generic because the real Content-Type already reached the
    // page among the answer's headers.
    job->reply("application/octet-stream", body->stream(job));
    return true;
}

} // namespace zev::framework::services
