#pragma once

#include "context/app_context.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QUrl>
#include <vector>

class QNetworkReply;
class QWebEnginePage;

namespace zev::framework {

// The local service's development certificate, pinned by the build: its TLS errors (it is
// self-signed) are forgiven for that one certificate and only on the build's storage and update
// origins. A release build pins nothing, and then only the system's certificate store counts.
class DevCertificateTrust {
  public:
    explicit DevCertificateTrust(const context::AppConfiguration &config);

    // Whether `certificate` is the pinned one and `url` is on a trusted origin.
    [[nodiscard]] bool accepts(const QUrl &url, const QSslCertificate &certificate) const;

    // Whether the errors a reply met are all about the pinned certificate on a trusted origin.
    [[nodiscard]] bool forgives(const QUrl &url, const QSslCertificate &peer,
                                const QList<QSslError> &errors) const;

    // Lets `reply` pass the pinned certificate; every other TLS error still fails it.
    void guard(QNetworkReply &reply) const;

    // The same for what the page loads and fetches.
    void guard(QWebEnginePage &page) const;

  private:
    QByteArray sha256_;
    std::vector<QUrl> origins_; // scheme, host and port only
};

} // namespace zev::framework
