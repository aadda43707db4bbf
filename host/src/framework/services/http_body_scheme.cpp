/*
 * Lets the page load response bodies by token: `body_address` builds the address, and
 * `requestStarted` takes the token back out and passes it to the opener together with the job.
 */
#include "framework/services/http_body_scheme.h"

#include "framework/local_origin.h"

#include <QLoggingCategory>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

Q_LOGGING_CATEGORY(lcBody, "zev.http.body")

namespace zev::framework::services {

void register_body_scheme() {
    QWebEngineUrlScheme scheme(kBodyScheme);
    // Path syntax has no host part, so "zev-body:ab12" has the path "ab12", which is the token the
    // opener looks up.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString body_address(const QString &token) {
    return QString::fromLatin1(kBodyScheme) + u':' + token;
}

BodySchemeHandler::BodySchemeHandler(Opener open, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), open_(std::move(open)) {}

void BodySchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
    // Only our own pages hold tokens; a request from anywhere else is refused before the look-up.
    if (job->requestMethod() != "GET" || !is_local_origin(job->initiator())) {
        qCWarning(lcBody) << "body request refused from" << job->initiator().scheme();
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A true result means the opener has already answered the job, so it is left alone here.
    if (!open_(job->requestUrl().path(), job)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}

} // namespace zev::framework::services
