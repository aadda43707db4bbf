#include "fake_app.h"
#include "fixture_server.h"
#include "framework/services/http_service.h"
#include "framework/services/resource_table.h"

#include <QJsonArray>

using namespace zev::framework::services;

namespace {

// 25 MiB and a bit, not one repeated byte, so a lost or reordered piece shows.
const QByteArray &big_body() {
    static const QByteArray body = [] {
        QByteArray pattern(4099, Qt::Uninitialized);
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            pattern[i] = static_cast<char>((i * 31) ^ (i >> 3));
        }
        return pattern.repeated(25 * 1024 * 1024 / pattern.size() + 1).left(25 * 1024 * 1024 + 17);
    }();
    return body;
}

// The local build's storage scope is the storage origin's scheme and host on any port; the
// fixture server listens on 127.0.0.1, so it stands in for the storage.
class HttpServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<FixtureServer>([this](const FixtureServer::Request &request) {
            FixtureServer::Response response;
            if (request.path.startsWith("/redirect-out")) {
                response.status = 302;
                response.headers.append(qMakePair(QByteArray("Location"),
                                                  "http://localhost:" + QByteArray::number(server_->port()) +
                                                      QByteArray("/big")));
            } else if (request.path.startsWith("/redirect-in")) {
                response.status = 302;
                response.headers.append(qMakePair(QByteArray("Location"), server_->origin() + "/small"));
            } else if (request.path == "/big") {
                response.body = big_;
            } else if (request.path == "/small") {
                response.body = "small";
                response.headers.append(qMakePair(QByteArray("X-Fixture"), QByteArray("yes")));
            } else if (request.path.startsWith("/upload")) {
                response.status = request.body == big_ ? 200 : 400;
            } else {
                response.status = 404;
            }
            return response;
        });
        big_ = big_body();
        app_.add(std::make_unique<ResourcesService>());
        app_.add(std::make_unique<HttpService>());
    }

    QString url(const char *path) const { return QString::fromLatin1(server_->origin() + path); }

    // fetch + fetch_send; the response object.
    QJsonObject send(const QJsonObject &fetch_args) {
        const auto made = call(app_, "http", "fetch", fetch_args);
        EXPECT_TRUE(made.ok()) << made.error.toStdString();
        const auto sent = call(app_, "http", "fetch_send", {{"rid", made.value}}, 60000);
        EXPECT_TRUE(sent.ok()) << sent.error.toStdString();
        return sent.value.toObject();
    }

    QByteArray read_body(const QJsonValue &rid, int *chunks = nullptr) {
        QByteArray body;
        for (int i = 0; i < 1000; ++i) {
            const auto part = call(app_, "http", "fetch_read_body", {{"rid", rid}}, 60000);
            EXPECT_TRUE(part.ok()) << part.error.toStdString();
            if (!part.ok()) {
                break;
            }
            body += QByteArray::fromBase64(part.value["data"].toString().toLatin1());
            if (chunks) {
                ++*chunks;
            }
            if (part.value["done"].toBool()) {
                break;
            }
        }
        return body;
    }

    QByteArray big_;
    std::unique_ptr<FixtureServer> server_;
    FakeApp app_;
};

} // namespace

TEST_F(HttpServiceTest, UploadsA25MiBBody) {
    const auto response =
        send({{"method", "PUT"},
              {"url", url("/upload/key?sig=1")},
              {"headers", QJsonArray{QJsonArray{"Content-Type", "application/octet-stream"}}},
              {"body", QString::fromLatin1(big_.toBase64())}});
    EXPECT_EQ(response.value("status").toInt(), 200);
    ASSERT_EQ(server_->requests().size(), 1);
    EXPECT_EQ(server_->requests().first().method, "PUT");
    EXPECT_EQ(server_->requests().first().headers.value("content-type"), "application/octet-stream");
}

TEST_F(HttpServiceTest, StreamsA25MiBBodyInPieces) {
    const auto response = send({{"url", url("/big")}});
    ASSERT_EQ(response.value("status").toInt(), 200);
    int chunks = 0;
    const auto body = read_body(response.value("rid"), &chunks);
    EXPECT_EQ(body.size(), big_.size());
    EXPECT_TRUE(body == big_);
    EXPECT_GE(chunks, 7); // never more than a few MiB per answer
    // The body is gone once read to the end.
    EXPECT_FALSE(call(app_, "http", "fetch_read_body", {{"rid", response.value("rid")}}).ok());
}

TEST_F(HttpServiceTest, AnswersStatusHeadersAndTheFinalUrl) {
    const auto response = send({{"url", url("/redirect-in")}});
    EXPECT_EQ(response.value("status").toInt(), 200);
    EXPECT_EQ(response.value("url").toString(), url("/small"));
    bool found = false;
    for (const auto &pair : response.value("headers").toArray()) {
        found =
            found || (pair[0].toString().compare("X-Fixture", Qt::CaseInsensitive) == 0 && pair[1] == "yes");
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(read_body(response.value("rid")), QByteArray("small"));
    const auto missing = send({{"url", url("/nothing")}});
    EXPECT_EQ(missing.value("status").toInt(), 404); // an error status is an answer, not a failure
}

TEST_F(HttpServiceTest, URLsOutsideTheStorageScopeAreRefusedAndNothingIsSent) {
    for (const auto &target :
         {QStringLiteral("http://localhost:%1/big").arg(server_->port()),
          QStringLiteral("https://127.0.0.1:%1/big").arg(server_->port()),
          QStringLiteral("http://127.0.0.1.evil.example/big"),
          QStringLiteral("http://127.0.0.1@evil.example/big"), QStringLiteral("file:///etc/passwd")}) {
        const auto made = call(app_, "http", "fetch", {{"url", target}});
        EXPECT_FALSE(made.ok()) << target.toStdString();
    }
    EXPECT_TRUE(server_->requests().isEmpty());
}

TEST_F(HttpServiceTest, RedirectsOutOfTheScopeAreNotFollowed) {
    const auto made = call(app_, "http", "fetch", {{"url", url("/redirect-out")}});
    ASSERT_TRUE(made.ok());
    const auto sent = call(app_, "http", "fetch_send", {{"rid", made.value}});
    EXPECT_FALSE(sent.ok() && sent.value["status"].toInt() == 200);
    EXPECT_EQ(server_->requests().size(), 1); // the redirect target was never asked
}

TEST_F(HttpServiceTest, CancelledRequestsAndBodies) {
    const auto made = call(app_, "http", "fetch", {{"url", url("/big")}});
    ASSERT_TRUE(call(app_, "http", "fetch_cancel", {{"rid", made.value}}).ok());
    EXPECT_FALSE(call(app_, "http", "fetch_send", {{"rid", made.value}}).ok());
    EXPECT_TRUE(server_->requests().isEmpty());

    const auto response = send({{"url", url("/big")}});
    ASSERT_TRUE(call(app_, "http", "fetch_cancel_body", {{"rid", response.value("rid")}}).ok());
    EXPECT_FALSE(call(app_, "http", "fetch_read_body", {{"rid", response.value("rid")}}).ok());
}

TEST_F(HttpServiceTest, BadMethodsAndHeadersAreRefused) {
    EXPECT_FALSE(
        call(app_, "http", "fetch", {{"url", url("/small")}, {"method", "GET /x HTTP/1.1\r\n"}}).ok());
    EXPECT_FALSE(call(app_, "http", "fetch",
                      {{"url", url("/small")}, {"headers", QJsonArray{QJsonArray{"X-A", "a\r\nB: c"}}}})
                     .ok());
}
