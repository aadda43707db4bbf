#include "fake_app.h"
#include "fixture_server.h"
#include "framework/services/minisign.h"
#include "framework/services/resource_table.h"
#include "framework/services/update_manifest.h"
#include "framework/services/updater_service.h"
#include "minisign_signer.h"
#include "tls_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace zev::framework::services;

TEST(UpdateManifest, CheckUrlFillsTheTemplate) {
    EXPECT_EQ(
        update_check_url(
            QStringLiteral("https://u.example/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"),
            QStringLiteral("linux"), QStringLiteral("x86_64"), QStringLiteral("4.2.18")),
        QStringLiteral("https://u.example/api/desktop/updates/linux/x86_64/4.2.18"));
    // A value can never add a path segment or a query.
    EXPECT_EQ(update_check_url(QStringLiteral("https://u.example/{{target}}/{{current_version}}"),
                               QStringLiteral("a/b"), QString(), QStringLiteral("1?x")),
              QStringLiteral("https://u.example/a%2Fb/1%3Fx"));
}

TEST(UpdateManifest, VersionsCompareBySemanticPrecedence) {
    EXPECT_EQ(compare_versions(QStringLiteral("4.2.19"), QStringLiteral("4.2.18")), 1);
    EXPECT_EQ(compare_versions(QStringLiteral("4.10.0"), QStringLiteral("4.9.9")), 1);
    EXPECT_EQ(compare_versions(QStringLiteral("4.2.18"), QStringLiteral("v4.2.18")), 0);
    EXPECT_EQ(compare_versions(QStringLiteral("4.2.19-beta.1"), QStringLiteral("4.2.19")), -1);
    EXPECT_EQ(compare_versions(QStringLiteral("4.2.19-beta.2"), QStringLiteral("4.2.19-beta.10")), -1);
    EXPECT_EQ(compare_versions(QStringLiteral("4.2.18+build.7"), QStringLiteral("4.2.18")), 0);
    EXPECT_FALSE(compare_versions(QStringLiteral("4.2"), QStringLiteral("4.2.18")).has_value());
    EXPECT_FALSE(compare_versions(QStringLiteral("latest"), QStringLiteral("4.2.18")).has_value());
}

TEST(UpdateManifest, ReadsFlatAndPerPlatformManifests) {
    const auto flat = parse_update_manifest(
        R"({"version":"4.3.0","notes":"fixes","pub_date":"2026-12-16T10:00:00.000Z","url":"https://u.example/p.run","signature":"sig"})",
        "4.2.18", "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<OfferedUpdate>(flat));
    EXPECT_EQ(std::get<OfferedUpdate>(flat).notes, QStringLiteral("fixes"));
    const auto nested = parse_update_manifest(
        R"({"version":"4.3.0","platforms":{"linux-x86_64":{"url":"https://u.example/p.run","signature":"sig"}}})",
        "4.2.18", "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<OfferedUpdate>(nested));
    EXPECT_EQ(std::get<OfferedUpdate>(nested).url, QStringLiteral("https://u.example/p.run"));
    EXPECT_TRUE(std::holds_alternative<QString>(parse_update_manifest(
        R"({"version":"4.3.0","platforms":{"windows-x86_64":{"url":"https://u.example/p.exe","signature":"s"}}})",
        "4.2.18", "linux-x86_64")));
    // Not newer: no update, even when the service offers it.
    EXPECT_TRUE(std::holds_alternative<NoUpdate>(
        parse_update_manifest(R"({"version":"4.2.18","url":"https://u.example/p.run","signature":"sig"})",
                              "4.2.18", "linux-x86_64")));
    for (const auto *bad : {R"([])", R"({"version":"soon","url":"https://u.example/p","signature":"s"})",
                            R"({"version":"4.3.0","url":"file:///tmp/p","signature":"s"})",
                            R"({"version":"4.3.0","url":"https://u.example/p"})", "not json"}) {
        EXPECT_TRUE(std::holds_alternative<QString>(parse_update_manifest(bad, "4.2.18", "linux-x86_64")))
            << bad;
    }
}

TEST(Minisign, KeysAndSignaturesAreReadStrictly) {
    const auto key = TestSigningKey::generate();
    const auto parsed = parse_configured_public_key(key.configured_pubkey());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(0, std::memcmp(parsed->key.data(), key.public_key.data(), 32));
    EXPECT_EQ(key.configured_pubkey().size() % 4, 0);
    EXPECT_FALSE(parse_configured_public_key(QString()).has_value());
    EXPECT_FALSE(parse_configured_public_key(QStringLiteral("not base64!")).has_value());
    EXPECT_FALSE(parse_minisign_public_key("untrusted comment: x\nRWQ=\n").has_value());

    const auto signature = key.sign("package");
    EXPECT_TRUE(parse_minisign_signature(signature).has_value());
    EXPECT_TRUE(parse_minisign_signature(signature.toBase64()).has_value()); // the Base64 form too
    auto lines = signature.split('\n');
    EXPECT_FALSE(parse_minisign_signature(lines[0] + "\n" + lines[1] + "\n").has_value()); // truncated
    auto wrong_algorithm = signature;
    wrong_algorithm.replace(lines[1], QByteArray::fromBase64(lines[1]).replace(0, 2, "Xx").toBase64());
    EXPECT_FALSE(parse_minisign_signature(wrong_algorithm).has_value());
}

class Updater : public ::testing::Test {
  public:
    void SetUp() override {
        package_ = "#!/bin/sh\necho installing zev 4.3.0\n";
        package_.append(QByteArray(300 * 1024, 'x')); // several reads and progress events
        signature_ = key_.sign(package_);
        // The update service over TLS with the build's development certificate, as the local
        // service's TLS listener serves it.
        server_ = std::make_unique<FixtureServer>(
            [this](const FixtureServer::Request &request) { return answer(request); }, tls_);
        auto &config = app_.mutable_context().configuration;
        config.version = QStringLiteral("4.2.18");
        config.updater.endpoints = {QString::fromLatin1(server_->origin()) +
                                    "/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"};
        config.updater.pubkey = key_.configured_pubkey();
        config.dev_certificate_sha256 = pinned_sha256();
        app_.add(std::make_unique<ResourcesService>());
        app_.add(std::make_unique<UpdaterService>([this](const QString &path) -> std::optional<QString> {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            installed_.append(file.readAll());
            return std::nullopt;
        }));
    }

    FixtureServer::Response answer(const FixtureServer::Request &request) {
        FixtureServer::Response response;
        if (request.path.startsWith("/api/desktop/updates/")) {
            if (!offer_) {
                response.status = 204;
                return response;
            }
            const QJsonObject manifest{
                {"version", "4.3.0"},
                {"notes", "Исправления"},
                {"pub_date", "2026-12-16T10:00:00.000Z"},
                {"url", QString::fromLatin1(server_->origin() + "/updates/packages/zev.run")},
                {"signature", QString::fromLatin1(signature_)}};
            response.body = QJsonDocument(manifest).toJson();
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        } else if (request.path == "/updates/packages/zev.run") {
            response.body = served_package_.isNull() ? package_ : served_package_;
            response.headers.append(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        } else {
            response.status = 404;
        }
        return response;
    }

    // Runs check, then download_and_install on the offered handle.
    zev::framework::CommandResult check_and_install() {
        const auto offer = call(app_, "updater", "check");
        EXPECT_TRUE(offer.ok()) << offer.error.toStdString();
        const auto handle = offer.value.toObject();
        EXPECT_EQ(handle.value("version").toString(), QStringLiteral("4.3.0"));
        EXPECT_EQ(handle.value("currentVersion").toString(), QStringLiteral("4.2.18"));
        return call(app_, "updater", "download_and_install",
                    {{"rid", handle.value("rid")}, {"channel", "updater://progress/1"}});
    }

    FixtureServer::Tls tls_ = pinned_tls();
    TestSigningKey key_ = TestSigningKey::generate();
    QByteArray package_;
    QByteArray served_package_;
    QByteArray signature_;
    bool offer_ = true;
    std::unique_ptr<FixtureServer> server_;
    FakeApp app_;
    QList<QByteArray> installed_;
};

TEST_F(Updater, NoContentMeansNoUpdate) {
    offer_ = false;
    const auto result = call(app_, "updater", "check");
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.value.isNull());
    ASSERT_EQ(server_->requests().size(), 1);
    const auto expected = "/api/desktop/updates/" + UpdaterService::target().toLatin1() + "/" +
                          UpdaterService::arch().toLatin1() + "/4.2.18";
    EXPECT_EQ(server_->requests().first().path, expected);
}

// The same service behind a certificate the build does not pin: the check fails, nothing is asked.
class UpdaterBehindAnUnpinnedCertificate : public Updater {
  public:
    void SetUp() override {
        tls_ = unpinned_tls();
        Updater::SetUp();
    }
};

TEST_F(UpdaterBehindAnUnpinnedCertificate, FindsNoOfferAndInstallsNothing) {
    const auto result = call(app_, "updater", "check");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(server_->requests().isEmpty());
    EXPECT_TRUE(installed_.isEmpty());
}

TEST_F(Updater, ASignedPackageIsInstalledAndTheProgramExits) {
    const auto result = check_and_install();
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(installed_.size(), 1);
    EXPECT_EQ(installed_.first(), package_);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app_.exit_code.has_value(); }, 5000));
    EXPECT_EQ(app_.exit_code, 0);
    // Started, then progress adding up to the package, then Finished, on the page's channel.
    ASSERT_GE(app_.events.size(), 3);
    qint64 received = 0;
    for (const auto &[event, payload] : app_.events) {
        EXPECT_EQ(event, QStringLiteral("updater://progress/1"));
        if (payload["event"] == QStringLiteral("Progress")) {
            received += payload["data"]["chunkLength"].toInteger();
        }
    }
    EXPECT_EQ(app_.events.first().second["event"], QStringLiteral("Started"));
    EXPECT_EQ(app_.events.first().second["data"]["contentLength"].toInteger(), package_.size());
    EXPECT_EQ(app_.events.last().second["event"], QStringLiteral("Finished"));
    EXPECT_EQ(received, package_.size());
}

TEST_F(Updater, TheLegacySignatureFormIsAcceptedToo) {
    signature_ = key_.sign(package_, true);
    const auto result = check_and_install();
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(installed_.size(), 1);
}

TEST_F(Updater, RefusedUpdatesRunNothing) {
    struct Case {
        const char *name;
        std::function<void(Updater &)> prepare;
    };
    const Case cases[] = {
        {"tampered package",
         [](Updater &t) { t.served_package_ = QByteArray(t.package_).replace("4.3.0", "6.6.6"); }},
        {"another key", [](Updater &t) { t.signature_ = TestSigningKey::generate().sign(t.package_); }},
        {"another key with our key id",
         [](Updater &t) {
             auto other = TestSigningKey::generate();
             other.key_id = t.key_.key_id;
             t.signature_ = other.sign(t.package_);
         }},
        {"malformed signature", [](Updater &t) { t.signature_ = "untrusted comment: x\nnot-base64\n"; }},
        {"changed trusted comment",
         [](Updater &t) {
             t.signature_ = QByteArray(t.signature_).replace("file:zev-update.run", "file:other.run");
         }},
        {"no configured key",
         [](Updater &t) { t.app_.mutable_context().configuration.updater.pubkey.clear(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        signature_ = key_.sign(package_);
        served_package_.clear();
        app_.mutable_context().configuration.updater.pubkey = key_.configured_pubkey();
        c.prepare(*this);
        const auto result = check_and_install();
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(installed_.isEmpty());
        EXPECT_FALSE(app_.exit_code.has_value());
    }
}

TEST_F(Updater, AMissingSignatureIsNoOffer) {
    signature_.clear();
    const auto result = call(app_, "updater", "check");
    EXPECT_FALSE(result.ok());
}

TEST_F(Updater, AClosedHandleCannotBeInstalled) {
    const auto offer = call(app_, "updater", "check");
    ASSERT_TRUE(offer.ok());
    const auto rid = offer.value.toObject().value("rid");
    ASSERT_TRUE(call(app_, "resources", "close", {{"rid", rid}}).ok());
    EXPECT_FALSE(call(app_, "updater", "download_and_install", {{"rid", rid}}).ok());
    EXPECT_TRUE(installed_.isEmpty());
}

TEST_F(Updater, UnimplementedCommandsSayNotSupported) {
    const auto result = call(app_, "updater", "download", {});
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("not supported"))) << result.error.toStdString();
}
