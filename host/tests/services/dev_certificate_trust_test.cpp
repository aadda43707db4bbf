/*
 * Checks when a development build accepts a server certificate that the system store doesn't vouch
 * for. The decision rests on two things together: the certificate must match the configured
 * fingerprint, and the URL must belong to the storage origin or an update endpoint's origin. A
 * table varies URL and certificate for accepts(), and separate tests cover a configuration without
 * a fingerprint and the filtering of TLS errors by forgives().
 */
#include "framework/dev_certificate_trust.h"
#include "tls_fixture.h"

#include <QFile>
#include <QSslCertificate>
#include <gtest/gtest.h>

using zev::framework::DevCertificateTrust;

namespace {

// An unreadable file records a failure and yields a null certificate, so the caller carries on.
QSslCertificate certificate_of(const FixtureServer::Tls &tls) {
    QFile file(tls.certificate_file);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

// The local build: storage and updates on the service's TLS listener.
zev::context::AppConfiguration local_configuration() {
    zev::context::AppConfiguration config;
    // The two origins differ in both host and port, so a table row can pair the host of one with
    // the port of the other.
    config.storage_origin = QUrl(QStringLiteral("https://127.0.0.1:8788"));
    config.updater.endpoints = {
        QStringLiteral("https://127.0.0.2:9443/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}")};
    config.dev_certificate_sha256 = pinned_sha256();
    return config;
}

// One table row: pinned_certificate picks which fixture certificate the server shows, and accepted
// is the expected answer.
struct TrustCase {
    const char *url;
    bool pinned_certificate;
    bool accepted;
};

class DevCertificateTrustTable : public ::testing::TestWithParam<TrustCase> {};

TEST_P(DevCertificateTrustTable, OnlyThePinnedCertificateOnTheStorageAndUpdateOrigins) {
    const auto &[url, pinned, accepted] = GetParam();
    const DevCertificateTrust trust(local_configuration());
    const auto certificate = certificate_of(pinned ? pinned_tls() : unpinned_tls());
    EXPECT_EQ(trust.accepts(QUrl(QString::fromLatin1(url)), certificate), accepted) << url;
}

INSTANTIATE_TEST_SUITE_P(Table, DevCertificateTrustTable,
                         ::testing::Values(TrustCase{"https://127.0.0.1:8788/_storage/a?sig=1", true, true},
                                           TrustCase{"https://127.0.0.1:8788", true, true},
                                           TrustCase{"https://127.0.0.2:9443/updates/packages/p.run", true,
                                                     true},
                                           TrustCase{"https://127.0.0.1:8788/_storage/a", false, false},
                                           TrustCase{"https://127.0.0.2:9443/api/x", false, false},
                                           TrustCase{"http://127.0.0.1:8788/x", true, false},
                                           TrustCase{"https://127.0.0.1:8787/x", true, false},
                                           TrustCase{"https://127.0.0.1/x", true, false},
                                           TrustCase{"https://localhost:8788/x", true, false},
                                           TrustCase{"https://127.0.0.2:8788/x", true, false},
                                           TrustCase{"https://example.org/x", true, false},
                                           TrustCase{"https://user@127.0.0.1:8788/x", true, false}));

TEST(DevCertificateTrust, AReleaseBuildTrustsNothingBeyondTheSystemStore) {
    auto config = local_configuration();
    // Only the fingerprint is removed; the same origin and certificate are accepted in the table
    // above.
    config.dev_certificate_sha256.clear();
    const DevCertificateTrust trust(config);
    EXPECT_FALSE(
        trust.accepts(QUrl(QStringLiteral("https://127.0.0.1:8788/x")), certificate_of(pinned_tls())));
}

TEST(DevCertificateTrust, ForgivesOnlyErrorsAboutThePinnedCertificate) {
    const DevCertificateTrust trust(local_configuration());
    const auto pinned = certificate_of(pinned_tls());
    const auto other = certificate_of(unpinned_tls());
    const QUrl url(QStringLiteral("https://127.0.0.1:8788/x"));
    EXPECT_TRUE(trust.forgives(url, pinned, {QSslError(QSslError::SelfSignedCertificate, pinned)}));
    // One error about another certificate spoils the whole list, even next to an error that would
    // be forgiven alone.
    EXPECT_FALSE(trust.forgives(url, pinned,
                                {QSslError(QSslError::SelfSignedCertificate, pinned),
                                 QSslError(QSslError::CertificateUntrusted, other)}));
    EXPECT_FALSE(trust.forgives(url, other, {QSslError(QSslError::SelfSignedCertificate, other)}));
    // With no errors there is nothing to forgive, and the answer is false.
    EXPECT_FALSE(trust.forgives(url, pinned, {}));
}

} // namespace
