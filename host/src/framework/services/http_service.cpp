#include "framework/services/http_service.h"

#include "framework/app.h"
#include "framework/bridge/permission_check.h"
#include "framework/services/resource_table.h"
#include "framework/services/scope.h"
#include "framework/services/service_support.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcHttp, "zev.http")

namespace zev::framework::services {
namespace {

// A request made by fetch and not yet answered.
class PendingRequest final : public Resource {
  public:
    QNetworkRequest request;
    QByteArray method;
    QByteArray body;
    QPointer<QNetworkReply> reply; // set once sent
    bool cancelled = false;

    ~PendingRequest() override {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

// An answer whose body the page reads.
class ResponseBody final : public Resource {
  public:
    explicit ResponseBody(QNetworkReply *r) : reply(r) {}
    ~ResponseBody() override {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
    QPointer<QNetworkReply> reply;
    bool reading = false; // one fetch_read_body at a time
};

bool is_token(const QString &text) {
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return token.match(text).hasMatch();
}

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
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    }
    return headers;
}

QString network_error_text(const QNetworkReply &reply) {
    return QStringLiteral("network error: %1").arg(reply.errorString());
}

} // namespace

HttpService::HttpService() : Service(QStringLiteral("http")) {}

QNetworkAccessManager &HttpService::network() {
    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
        // Each redirect is checked against the scope before it is followed (see send()).
        network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return *network_;
}

void HttpService::handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                         Reply reply) {
    if (command == u"fetch") {
        fetch(app, origin, args, reply);
    } else if (command == u"fetch_send") {
        send(app, origin, id_arg(args, QStringLiteral("rid")), reply);
    } else if (command == u"fetch_read_body") {
        read_body(app, id_arg(args, QStringLiteral("rid")), reply);
    } else if (command == u"fetch_cancel") {
        const auto id = id_arg(args, QStringLiteral("rid"));
        if (auto pending = resource_table(app).get<PendingRequest>(id)) {
            pending->cancelled = true;
            if (pending->reply) {
                pending->reply->abort();
            }
            resource_table(app).close(id);
        }
        reply({});
    } else if (command == u"fetch_cancel_body") {
        const auto id = id_arg(args, QStringLiteral("rid"));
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
        reply(
            failure(QStringLiteral("url not allowed: %1 is outside the permitted scope")
                        .arg(QUrl(url_text).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString())));
        return;
    }
    const auto method =
        optional_text_arg(args, QStringLiteral("method")).value_or(QStringLiteral("GET")).toUpper();
    if (!is_token(method)) {
        reply(failure(
            QStringLiteral("invalid argument `method` of command `plugin:http|fetch`: not a method")));
        return;
    }
    auto pending = std::make_shared<PendingRequest>();
    pending->request = QNetworkRequest(QUrl(url_text, QUrl::StrictMode));
    pending->method = method.toLatin1();
    for (const auto &pair : args.value(QStringLiteral("headers")).toArray()) {
        const auto items = pair.toArray();
        const auto header = items.at(0).toString();
        const auto value = items.at(1).toString();
        if (!is_token(header) || value.contains(u'\r') || value.contains(u'\n')) {
            reply(failure(QStringLiteral("invalid argument `headers` of command `plugin:http|fetch`: %1")
                              .arg(QStringLiteral("bad header"))));
            return;
        }
        pending->request.setRawHeader(header.toLatin1(), value.toUtf8());
    }
    pending->body = bytes_arg(args, QStringLiteral("body"));
    const auto id = resource_table(app).add(pending);
    reply({.value = static_cast<double>(id), .error = {}});
}

void HttpService::send(App &app, const CallOrigin &origin, quint64 id, const Reply &reply) {
    auto pending = resource_table(app).get<PendingRequest>(id);
    if (!pending || pending->reply) {
        reply(failure(QStringLiteral("no request with this id waits to be sent")));
        return;
    }
    auto *network_reply = pending->body.isEmpty() && (pending->method == "GET" || pending->method == "HEAD")
                              ? network().sendCustomRequest(pending->request, pending->method)
                              : network().sendCustomRequest(pending->request, pending->method, pending->body);
    pending->body.clear();
    pending->reply = network_reply;
    const auto scopes = scopes_for(app, origin, QStringLiteral("plugin:http|fetch_send"));
    connect(network_reply, &QNetworkReply::redirected, network_reply,
            [network_reply, scopes](const QUrl &target) {
                if (url_in_scope(target.toString(QUrl::FullyEncoded), scopes)) {
                    emit network_reply->redirectAllowed();
                } else {
                    qCWarning(lcHttp) << "redirect out of the storage scope refused";
                    network_reply->abort();
                }
            });
    // Answer once the status and headers are known (or the request ended without them).
    auto answered = std::make_shared<bool>(false);
    auto answer = [&app, id, network_reply, reply, answered] {
        if (*answered) {
            return;
        }
        const auto status = network_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (!network_reply->isFinished()) {
                return; // a redirect's headers: wait for the final answer
            }
            *answered = true;
            resource_table(app).close(id);
            reply(failure(network_reply->error() == QNetworkReply::OperationCanceledError
                              ? QStringLiteral("request cancelled")
                              : network_error_text(*network_reply)));
            return;
        }
        const auto code = status.toInt();
        if (code >= 300 && code < 400 && !network_reply->isFinished() &&
            network_reply->header(QNetworkRequest::LocationHeader).isValid()) {
            return; // being redirected
        }
        *answered = true;
        // The body outlives the request record: hand the reply over before closing it.
        auto pending_now = resource_table(app).get<PendingRequest>(id);
        if (pending_now) {
            pending_now->reply = nullptr;
        }
        resource_table(app).close(id);
        const auto body_id = resource_table(app).add(std::make_shared<ResponseBody>(network_reply));
        reply({.value =
                   QJsonObject{
                       {QStringLiteral("status"), code},
                       {QStringLiteral("statusText"),
                        network_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()},
                       {QStringLiteral("url"), network_reply->url().toString(QUrl::FullyEncoded)},
                       {QStringLiteral("headers"), header_pairs(*network_reply)},
                       {QStringLiteral("rid"), static_cast<double>(body_id)}},
               .error = {}});
    };
    connect(network_reply, &QNetworkReply::metaDataChanged, this, answer);
    connect(network_reply, &QNetworkReply::finished, this, answer);
}

void HttpService::read_body(App &app, quint64 id, const Reply &reply) {
    auto body = resource_table(app).get<ResponseBody>(id);
    if (!body || !body->reply) {
        reply(failure(QStringLiteral("no response body with this id")));
        return;
    }
    if (body->reading) {
        reply(failure(QStringLiteral("the body is already being read")));
        return;
    }
    auto *network_reply = body->reply.data();
    const auto deliver = [&app, id, network_reply, reply]() -> bool {
        if (network_reply->bytesAvailable() > 0) {
            const auto chunk = network_reply->read(kBodyChunk);
            const bool done = network_reply->isFinished() && network_reply->bytesAvailable() == 0;
            reply({.value = QJsonObject{{QStringLiteral("data"), QString::fromLatin1(chunk.toBase64())},
                                        {QStringLiteral("done"), done}},
                   .error = {}});
            if (done) {
                resource_table(app).close(id);
            }
            return true;
        }
        if (network_reply->isFinished()) {
            const bool failed = network_reply->error() != QNetworkReply::NoError &&
                                network_reply->error() < QNetworkReply::ContentAccessDenied;
            const auto error = network_error_text(*network_reply);
            resource_table(app).close(id);
            if (failed) {
                reply(failure(error));
            } else {
                reply({.value =
                           QJsonObject{{QStringLiteral("data"), QString()}, {QStringLiteral("done"), true}},
                       .error = {}});
            }
            return true;
        }
        return false;
    };
    if (deliver()) {
        return;
    }
    body->reading = true;
    std::weak_ptr<ResponseBody> weak = body;
    auto settled = std::make_shared<bool>(false);
    auto *waiter = new QObject(network_reply);
    const auto on_data = [waiter, weak, deliver, reply, settled] {
        if (*settled) {
            return;
        }
        auto held = weak.lock();
        if (!held) {
            // Closed while waiting (fetch_cancel_body, resources close).
            *settled = true;
            reply(failure(QStringLiteral("the body was cancelled")));
            waiter->deleteLater();
            return;
        }
        if (deliver()) {
            *settled = true;
            held->reading = false;
            waiter->deleteLater();
        }
    };
    connect(network_reply, &QNetworkReply::readyRead, waiter, on_data);
    connect(network_reply, &QNetworkReply::finished, waiter, on_data);
}

} // namespace zev::framework::services
