/*
 * Lets one pinned certificate pass TLS errors on a few https origins, for network replies and web
 * pages alike. The constructor reduces configured URLs to origins, accepts compares origin and
 * digest, and the guard overloads apply that test when Qt reports an error. With an empty digest
 * no origin is stored and each test refuses.
 */
#include "framework/dev_certificate_trust.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <algorithm>

Q_LOGGING_CATEGORY(lcTrust, "zev.tls")

namespace zev::framework {
namespace {

QUrl origin_of(const QUrl &url) {
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host().toLower());
    origin.setPort(url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : -1));
    return origin;
}

} // namespace

DevCertificateTrust::DevCertificateTrust(const context::AppConfiguration &config)
    : sha256_(config.dev_certificate_sha256) {
    if (sha256_.isEmpty()) {
        return;
    }
    std::vector<QUrl> candidates{config.storage_origin};
    // Only the first update endpoint is trusted; later ones in the list get no exception.
    if (!config.updater.endpoints.isEmpty()) {
        candidates.emplace_back(config.updater.endpoints.first());
    }
    for (const auto &url : candidates) {
        // Only https origins: a certificate has nothing to say about plain http.
        if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty()) {
            origins_.push_back(origin_of(url));
        }
    }
}

bool DevCertificateTrust::accepts(const QUrl &url, const QSslCertificate &certificate) const {
    // origin_of drops user info, so a URL carrying it has to be refused here or it would compare
    // equal to a trusted origin.
    if (sha256_.isEmpty() || certificate.isNull() || !url.isValid() || !url.userInfo().isEmpty()) {
        return false;
    }
    const auto origin = origin_of(url);
    // The digest is compared as raw bytes, so the configured value must be the 32-byte hash, not
    // its hex text.
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end() &&
           certificate.digest(QCryptographicHash::Sha256) == sha256_;
}

bool DevCertificateTrust::forgives(const QUrl &url, const QSslCertificate &peer,
                                   const QList<QSslError> &errors) const {
    // all_of is true for an empty list, hence the separate test. An error without a certificate
    // counts as being about the peer, while one naming another certificate of the chain makes the
    // whole list unforgivable.
    return !errors.isEmpty() && accepts(url, peer) &&
           std::all_of(errors.begin(), errors.end(), [&peer](const QSslError &error) {
               return error.certificate().isNull() || error.certificate() == peer;
           });
}

void DevCertificateTrust::guard(QNetworkReply &reply) const {
    // The lambda holds its own copy of the trust, so this object may go before the reply does. The
    // reply is also the connection's context, which ends the connection with it.
    QObject::connect(&reply, &QNetworkReply::sslErrors, &reply,
                     [trust = *this, target = &reply](const QList<QSslError> &errors) {
                         const auto peer = target->sslConfiguration().peerCertificate();
                         if (trust.forgives(target->url(), peer, errors)) {
                             target->ignoreSslErrors(errors);
                         } else {
                             qCWarning(lcTrust) << "TLS refused for" << target->url().host() << errors;
                         }
                     });
}

void DevCertificateTrust::guard(QWebEnginePage &page) const {
    QObject::connect(
        &page, &QWebEnginePage::certificateError, &page,
        [trust = *this](const QWebEngineCertificateError &error) {
            // The signal passes a const reference, but deciding needs a mutable object; the copy
            // shares its state with the original, so the decision reaches the engine.
            auto decision = error;
            const auto chain = error.certificateChain();
            // The first certificate of the chain is the server's own; the emptiness test must
            // precede first().
            if (error.isOverridable() && !chain.isEmpty() && trust.accepts(error.url(), chain.first())) {
                decision.acceptCertificate();
            } else {
                qCWarning(lcTrust) << "TLS refused for" << error.url().host() << error.description();
                decision.rejectCertificate();
            }
        });
}

} // namespace zev::framework
