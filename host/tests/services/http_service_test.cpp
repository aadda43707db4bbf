/*
 * Runs the http commands from end to end against a local TLS server that plays the app's storage.
 * The path is fetch, which checks the request and returns its rid, then fetch_send, which takes
 * the upload in pieces and at last answers with the response object, then fetch_read_body or
 * fetch_cancel_body on the rid in that response. Tests look at both ends: the command's answer,
 * and the server's list of requests, which shows what really got through. A test that replaces the
 * server has to set the storage origin again.
 */
#include "fake_app.h"
#include "fixture_server.h"
#include "framework/services/http_body_pipe.h"
#include "framework/services/http_response_body.h"
#include "framework/services/http_service.h"
#include "framework/services/resource_table.h"
#include "tls_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>

using namespace zev::framework::services;

namespace {

// Counted before base64, which makes a piece a third longer: 1048576 bytes become 1398104
// characters.
constexpr qsizetype kPiece = 1024 * 1024;

// The storage stand-in: a TLS fixture with the build's development certificate, made the app's
// storage origin (the local build has https://127.0.0.1:8788 in its place).
class HttpServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler refers to server_, which is still empty while the server is being made. That
        // works because it is used only when a request arrives, after the assignment.
        server_ = std::make_unique<FixtureServer>(
            [this](const FixtureServer::Request &request) {
                FixtureServer::Response response;
                if (request.path.startsWith("/redirect-out")) {
                    // Leads to this same server and port under another host name, so a followed
                    // redirect would succeed and be seen in the request list.
                    response.status = 302;
                    response.headers.append(
                        qMakePair(QByteArray("Location"),
                                  "https://localhost:" + QByteArray::number(server_->port()) + "/small"));
                } else if (request.path.startsWith("/redirect-in")) {
                    response.status = 302;
                    response.headers.append(qMakePair(QByteArray("Location"), server_->origin() + "/small"));
                } else if (request.path == "/small") {
                    response.body = "small";
                    response.headers.append(qMakePair(QByteArray("X-Fixture"), QByteArray("yes")));
                } else if (request.path.startsWith("/upload")) {
                    response.status = 201;
                    // The answer carries the number of body bytes that arrived.
                    response.body = QByteArray::number(request.body.size());
                } else {
                    response.status = 404;
                }
                return response;
            },
            pinned_tls());
        use_storage_origin(app_, server_->origin());
        app_.add(std::make_unique<ResourcesService>());
        service_ = &app_.add(std::make_unique<HttpService>());
    }

    // Asks server_ for its origin at each call, so it stays right in tests that put another server
    // in place.
    QString url(const char *path) const { return QString::fromLatin1(server_->origin() + path); }

    // fetch + fetch_send without a body; the response object.
    QJsonObject get(const char *path) {
        const auto made = call(app_, "http", "fetch", {{"url", url(path)}});
        // EXPECT rather than ASSERT, as ASSERT only works in a function that returns void; on a
        // failure the function goes on and the test is marked as failed.
        EXPECT_TRUE(made.ok()) << made.error.toStdString();
        const auto sent = call(app_, "http", "fetch_send", {{"rid", made.value}});
        EXPECT_TRUE(sent.ok()) << sent.error.toStdString();
        return sent.value.toObject();
    }

    // PUT in pieces as the page sends it; the last answer (the response, or a failure).
    zev::framework::CommandResult put(const QByteArray &body, qsizetype piece = kPiece) {
        const auto made =
            call(app_, "http", "fetch",
                 {{"url", url("/upload/key?sig=1")},
                  {"method", "PUT"},
                  {"headers", QJsonArray{QJsonArray{"Content-Type", "application/octet-stream"}}},
                  {"bodyLength", static_cast<double>(body.size())}});
        EXPECT_TRUE(made.ok()) << made.error.toStdString();
        zev::framework::CommandResult last;
        qsizetype offset = 0;
        // The body of the loop runs at least once, because an upload of 0 bytes still needs one
        // fetch_send to go out. With 1 MiB pieces, 25 MiB + 17 bytes take 26 calls, the last with
        // 17 bytes.
        do {
            const auto chunk = body.mid(offset, piece);
            offset += chunk.size();
            QJsonObject args{{"rid", made.value}};
            // For an empty chunk the key is left out, which means "send now". An empty string is
            // not the same: the empty_piece_before_the_end row expects it to be refused.
            if (!chunk.isEmpty()) {
                args.insert("body", QString::fromLatin1(chunk.toBase64()));
            }
            last = call(app_, "http", "fetch_send", args, 60000);
            // A successful answer that is not an object only acknowledges a piece; an object is
            // the response, and nothing may be sent after it.
            if (!last.ok() || last.value.isObject()) {
                break;
            }
        } while (offset < body.size());
        return last;
    }

    // The other end of the pipe is the web engine's; here the body record is read directly.
    QByteArray read_whole_body(quint64 rid) {
        auto body = resource_table(app_).get<ResponseBody>(rid);
        EXPECT_TRUE(body);
        QObject owner;
        auto *pipe = body->stream(&owner);
        // The reference is given up before reading starts, so the pipe has to deliver the body
        // without the reader holding the record.
        body.reset();
        QByteArray out;
        char buffer[64 * 1024];
        QElapsedTimer clock;
        clock.start();
        // Events bring data into the pipe and the inner loop empties it, in turns, since a full
        // pipe takes no more until it is read. If the time runs out, the result is short and the
        // caller's comparison fails.
        while (!pipe->atEnd() && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Stops at 0 (nothing at the moment) as well as at a negative result; the outer loop
            // asks atEnd which of them was the end.
            for (qint64 n; (n = pipe->read(buffer, sizeof buffer)) > 0;) {
                out.append(buffer, n);
            }
        }
        return out;
    }

    // What is left once deferred deletions have run: requests, replies and upload streams.
    qsizetype live_network_objects() {
        // Deleting one object can post the deletion of another, so the deferred deletions are
        // delivered, ordinary events run, and what these added is delivered too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Adds the entries of the resource table to the replies found anywhere below the service,
        // so a leak on either side raises the count.
        return resource_table(app_).size() + service_->findChildren<QNetworkReply *>().size();
    }

    std::unique_ptr<FixtureServer> server_;
    FakeApp app_;
    // Not owned: app_ took the unique_ptr. It serves to call handle directly and to look for
    // leftover replies.
    HttpService *service_ = nullptr;
};

} // namespace

TEST_F(HttpServiceTest, UploadsInPiecesByteIdentical) {
    // The edge cases of cutting into pieces: no piece at all, one byte, an exact multiple with no
    // remainder, and a large body whose last piece is only 17 bytes.
    for (const auto size :
         {qsizetype{0}, qsizetype{1}, qsizetype{3 * kPiece}, qsizetype{25 * 1024 * 1024 + 17}}) {
        SCOPED_TRACE(size);
        const auto body = patterned_bytes(size);
        const auto answer = put(body);
        ASSERT_TRUE(answer.ok()) << answer.error.toStdString();
        EXPECT_EQ(answer.value["status"].toInt(), 201);
        ASSERT_FALSE(server_->requests().isEmpty());
        // The four uploads share one server and its list grows, so the one just made is the last.
        const auto &received = server_->requests().last();
        EXPECT_EQ(received.method, "PUT");
        EXPECT_EQ(received.headers.value("content-type"), "application/octet-stream");
        EXPECT_EQ(received.body.size(), size);
        EXPECT_TRUE(received.body == body);
    }
}

TEST_F(HttpServiceTest, DownloadsByteIdenticalThroughTheBodyRecord) {
    const auto body = patterned_bytes(25 * 1024 * 1024 + 3);
    server_ = std::make_unique<FixtureServer>(
        [&body](const FixtureServer::Request &) {
            return FixtureServer::Response{.status = 200, .headers = {}, .body = body};
        },
        pinned_tls());
    // The new server has an origin of its own; without this call its address would lie outside the
    // storage scope and fetch would refuse it.
    use_storage_origin(app_, server_->origin());
    const auto response = get("/big");
    ASSERT_EQ(response.value("status").toInt(), 200);
    const auto rid = response.value("rid");
    const auto address = call(app_, "http", "fetch_read_body", {{"rid", rid}});
    ASSERT_TRUE(address.ok());
    EXPECT_TRUE(address.value["url"].toString().startsWith(u"zev-body:"))
        << address.value["url"].toString().toStdString();
    EXPECT_FALSE(call(app_, "http", "fetch_read_body", {{"rid", rid}}).ok()); // one address per body
    // The rid is a JSON number, hence the step through double. The body is still unread at this
    // point: handing out the address did not consume it.
    EXPECT_TRUE(read_whole_body(static_cast<quint64>(rid.toDouble())) == body);
}

TEST_F(HttpServiceTest, AnswersStatusHeadersAndTheFinalUrl) {
    const auto response = get("/redirect-in");
    EXPECT_EQ(response.value("status").toInt(), 200);
    // The page asked for /redirect-in, so this shows that the redirect was followed and that the
    // address it ended at is the one reported.
    EXPECT_EQ(response.value("url").toString(), url("/small"));
    bool found = false;
    for (const auto &pair : response.value("headers").toArray()) {
        // Each header is a [name, value] pair. The name is compared without case, since HTTP gives
        // its case no meaning.
        found =
            found || (pair[0].toString().compare("X-Fixture", Qt::CaseInsensitive) == 0 && pair[1] == "yes");
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(read_whole_body(static_cast<quint64>(response.value("rid").toDouble())), QByteArray("small"));
    EXPECT_EQ(get("/nothing").value("status").toInt(), 404); // an error status is an answer, not a failure
}

TEST_F(HttpServiceTest, URLsOutsideTheStorageScopeAreRefusedAndNothingIsSent) {
    for (const auto &target :
         {QStringLiteral("http://127.0.0.1:%1/big").arg(server_->port()),
          QStringLiteral("https://localhost:%1/big").arg(server_->port()),
          QStringLiteral("https://127.0.0.1:%1/big").arg(server_->port() == 1 ? 2 : 1),
          QStringLiteral("https://127.0.0.1.evil.example/big"),
          QStringLiteral("https://127.0.0.1@evil.example/big"), QStringLiteral("file:///etc/passwd")}) {
        const auto made = call(app_, "http", "fetch", {{"url", target}});
        EXPECT_FALSE(made.ok()) << target.toStdString();
    }
    EXPECT_TRUE(server_->requests().isEmpty());
}

TEST_F(HttpServiceTest, HostAndFramingHeadersFromThePageAreRefused) {
    for (const auto &[name, value] :
         {std::pair{"Host", "127.0.0.1:9222"}, std::pair{"Connection", "upgrade"},
          std::pair{"Transfer-Encoding", "chunked"}, std::pair{"Content-Length", "1"},
          std::pair{"X-Split", "a\r\nHost: evil.example"}}) {
        // fetch itself has to refuse, so the page never gets a rid with which such a header could
        // be sent.
        const auto made = call(app_, "http", "fetch",
                               {{"url", url("/small")}, {"headers", QJsonArray{QJsonArray{name, value}}}});
        EXPECT_FALSE(made.ok()) << name;
    }
    EXPECT_TRUE(server_->requests().isEmpty());
}

TEST_F(HttpServiceTest, RedirectsOutOfTheScopeAreNotFollowed) {
    const auto made = call(app_, "http", "fetch", {{"url", url("/redirect-out")}});
    ASSERT_TRUE(made.ok());
    const auto sent = call(app_, "http", "fetch_send", {{"rid", made.value}});
    // A failure and a plain 302 answer are both accepted; only a 200 would mean that the redirect
    // was followed.
    EXPECT_FALSE(sent.ok() && sent.value["status"].toInt() == 200);
    // The one request is /redirect-out. The target is on the same server, so following it would
    // have added a second.
    EXPECT_EQ(server_->requests().size(), 1); // the redirect target was never asked
}

TEST_F(HttpServiceTest, AnUnpinnedCertificateOnTheStorageOriginIsRefused) {
    server_ = std::make_unique<FixtureServer>(
        [](const FixtureServer::Request &) { return FixtureServer::Response{}; }, unpinned_tls());
    use_storage_origin(app_, server_->origin());
    const auto made = call(app_, "http", "fetch", {{"url", url("/small")}});
    // fetch succeeds because the address is within the scope. The certificate is first seen when
    // fetch_send connects, and the refusal must come there, before any HTTP request is sent.
    ASSERT_TRUE(made.ok());
    const auto sent = call(app_, "http", "fetch_send", {{"rid", made.value}});
    EXPECT_FALSE(sent.ok());
    EXPECT_TRUE(server_->requests().isEmpty());
}

// A page that gets the piece protocol wrong loses the request; storage never sees a partial body.
struct HostilePieces {
    // Also becomes the name of the test, so it may hold only letters, digits and underscores.
    const char *name;
    // Counts decoded bytes, not base64 characters.
    qint64 body_length;
    std::vector<QJsonValue> pieces; // the "body" argument of each fetch_send (undefined: left out)
};

class HttpServiceHostilePieces : public HttpServiceTest,
                                 public ::testing::WithParamInterface<HostilePieces> {};

TEST_P(HttpServiceHostilePieces, EndTheRequestAndSendNothingWhole) {
    const auto &[name, body_length, pieces] = GetParam();
    const auto made = call(
        app_, "http", "fetch",
        {{"url", url("/upload/x")}, {"method", "PUT"}, {"bodyLength", static_cast<double>(body_length)}});
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    zev::framework::CommandResult last;
    // Pieces are sent until the first refusal, so last holds that refusal, or the final answer if
    // none came.
    for (const auto &piece : pieces) {
        QJsonObject args{{"rid", made.value}};
        if (!piece.isUndefined()) {
            args.insert("body", piece);
        }
        last = call(app_, "http", "fetch_send", args);
        if (!last.ok()) {
            break;
        }
    }
    EXPECT_FALSE(last.ok()) << name;
    // The same rid is tried once more: a refusal has to end the request, not only reject the
    // piece, or a page could go on with a body that has a gap.
    EXPECT_FALSE(call(app_, "http", "fetch_send", {{"rid", made.value}}).ok())
        << "the request outlived the refusal";
    EXPECT_TRUE(server_->requests().isEmpty()) << name;
    EXPECT_EQ(live_network_objects(), 0) << name;
}

// "AAAA" decodes to 3 bytes, which is what the declared lengths are measured against. In
// piece_over_the_limit the piece matches its declared 5 MiB exactly, so only the size of a single
// piece can be the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HttpServiceHostilePieces,
    ::testing::Values(HostilePieces{"longer_than_declared", 4, {"AAAA", "AAAA"}}, // 3 bytes, then 3 more of 4
                      HostilePieces{"one_piece_too_long", 2, {"AAAA"}},           // 3 bytes for 2
                      HostilePieces{"ends_early", 6, {"AAAA", QJsonValue::Undefined}}, // 3 of 6, then "send"
                      HostilePieces{"empty_piece_before_the_end", 6, {"AAAA", ""}},
                      HostilePieces{"piece_without_a_declared_body", 0, {"AAAA"}},
                      HostilePieces{"not_base64", 3, {"AA$A"}},
                      HostilePieces{"not_text", 3, {QJsonValue(12)}},
                      HostilePieces{"piece_over_the_limit",
                                    5 * 1024 * 1024,
                                    {QString::fromLatin1(QByteArray(5 * 1024 * 1024, 'x').toBase64())}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpServiceTest, RequestArgumentsOfTheWrongShapeAreRefused) {
    // The length has to be a whole number, not negative and not text, and a method with a line
    // break in it could start a header line of its own.
    for (const auto &args :
         {QJsonObject{
              {"url", url("/upload/x")}, {"method", "PUT"}, {"body", "AAAA"}}, // a whole body in fetch
          QJsonObject{{"url", url("/upload/x")}, {"bodyLength", -1}},
          QJsonObject{{"url", url("/upload/x")}, {"bodyLength", 1.5}},
          QJsonObject{{"url", url("/upload/x")}, {"bodyLength", "10"}},
          QJsonObject{{"url", url("/upload/x")}, {"method", "PUT\r\nHost: x"}}}) {
        EXPECT_FALSE(call(app_, "http", "fetch", args).ok()) << QJsonDocument(args).toJson().toStdString();
    }
    // No fetch in this test has succeeded, so there is no rid that these calls could hit.
    EXPECT_FALSE(call(app_, "http", "fetch_send", {{"rid", 999999}}).ok());
    EXPECT_FALSE(call(app_, "http", "fetch_read_body", {{"rid", 999999}}).ok());
}

TEST_F(HttpServiceTest, APieceWhileTheLastOneIsStillOnItsWayIsRefused) {
    const auto made =
        call(app_, "http", "fetch", {{"url", url("/upload/x")}, {"method", "PUT"}, {"bodyLength", 3}});
    ASSERT_TRUE(made.ok());
    // The completing piece waits for the storage's answer; a second call meanwhile is refused.
    std::optional<zev::framework::CommandResult> first;
    // Calls the service directly because call waits for the result, and here the first piece must
    // still be pending when the second is sent. "AAAA" is 3 bytes, the whole declared length, so
    // it completes the upload.
    service_->handle(app_, {QStringLiteral("main"), QUrl(QStringLiteral("zev://desktop.localhost/"))},
                     QStringLiteral("fetch_send"), {{"rid", made.value}, {"body", "AAAA"}},
                     [&first](zev::framework::CommandResult result) { first = std::move(result); });
    EXPECT_FALSE(call(app_, "http", "fetch_send", {{"rid", made.value}, {"body", "AAAA"}}).ok());
    // Runs events until the first call is answered, which shows that the refused second one did
    // not disturb it.
    EXPECT_TRUE(QTest::qWaitFor([&first] { return first.has_value(); }, 20000));
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(first->value["status"].toInt(), 201);
    EXPECT_EQ(server_->requests().size(), 1);
    // Three bytes, not six: nothing of the refused piece was added to the body.
    EXPECT_EQ(server_->requests().first().body.size(), 3);
}

TEST_F(HttpServiceTest, CancelledTransfersFreeTheirMemory) {
    // Taken before any transfer, so each check below compares with the state in which nothing is
    // going on.
    const auto baseline = live_network_objects();
    // An upload cancelled half-way: its buffered pieces and the request go.
    const auto made = call(app_, "http", "fetch",
                           {{"url", url("/upload/x")}, {"method", "PUT"}, {"bodyLength", 8.0 * kPiece}});
    ASSERT_TRUE(made.ok());
    const auto piece = QString::fromLatin1(patterned_bytes(kPiece).toBase64());
    // Two of the eight declared pieces are sent, so the request is still waiting for 6 MiB when it
    // is cancelled.
    ASSERT_TRUE(call(app_, "http", "fetch_send", {{"rid", made.value}, {"body", piece}}).ok());
    ASSERT_TRUE(call(app_, "http", "fetch_send", {{"rid", made.value}, {"body", piece}}).ok());
    EXPECT_TRUE(call(app_, "http", "fetch_cancel", {{"rid", made.value}}).ok());
    EXPECT_EQ(live_network_objects(), baseline);
    // A download cancelled before and after its address was handed out.
    for (const bool addressed : {false, true}) {
        const auto response = get("/small");
        if (addressed) {
            ASSERT_TRUE(call(app_, "http", "fetch_read_body", {{"rid", response.value("rid")}}).ok());
        }
        EXPECT_TRUE(call(app_, "http", "fetch_cancel_body", {{"rid", response.value("rid")}}).ok());
        EXPECT_EQ(live_network_objects(), baseline) << addressed;
    }
    // The two are the /small downloads, one from each round of the loop.
    EXPECT_EQ(server_->requests().size(), 2); // the cancelled upload never completed
}
