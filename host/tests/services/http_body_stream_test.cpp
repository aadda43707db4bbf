/*
 * Checks the parts that carry HTTP bodies in pieces: a bounded pipe between two threads, an upload
 * stream with a declared length, and a response body that feeds a network reply into such a pipe.
 * PipeReader drains a pipe on its own thread, while the test's thread either fills it directly or
 * runs the events that bring network data in. A pipe has to be finished or failed for the reader
 * to stop, and the tests tell a full body from a broken one by whether atEnd holds after the last
 * read.
 */
#include "fixture_server.h"
#include "framework/services/http_body_pipe.h"
#include "framework/services/http_response_body.h"
#include "framework/services/http_upload_stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace zev::framework::services;

namespace {

// Reads a pipe to its end on its own thread, as the web engine's I/O thread does.
struct PipeReader {
    // A read of 0 without atEnd means "nothing yet", so the loop sleeps briefly and asks again. A
    // negative read ends the loop, and counts as a failure only if the pipe is not at its end.
    explicit PipeReader(BodyPipe &pipe)
        : thread([this, &pipe] {
              char buffer[64 * 1024];
              for (;;) {
                  const auto n = pipe.read(buffer, sizeof buffer);
                  if (n < 0 || (n == 0 && pipe.atEnd())) {
                      failed = n < 0 && !pipe.atEnd();
                      break;
                  }
                  received.append(buffer, n);
                  if (pipe.atEnd()) {
                      break;
                  }
                  if (n == 0) {
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                  }
              }
              done = true;
          }) {}
    // The join blocks until the loop has ended, so the pipe must be declared before the reader and
    // must have been finished or failed by the time the reader goes out of scope.
    ~PipeReader() { thread.join(); }

    // Runs the main thread's events until the reader is done (or 30 s pass).
    bool wait() {
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 30000) {
            // A network reply delivers its data through this thread's events; without them the
            // reader would wait for bytes that never come.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done;
    }

    QByteArray received;
    std::atomic<bool> done = false;
    // A plain bool, as is received a plain array: the thread writes both before it sets the atomic
    // done, so they may be read once wait has returned true.
    bool failed = false;
    // Declared last, so that the other members are initialised before the thread starts to use
    // them.
    std::thread thread;
};

TEST(BodyPipe, CarriesEveryByteInOrderToAReaderOnAnotherThread) {
    // About a hundred times the pipe's capacity, so the writer has to wait for the reader again
    // and again.
    const auto body = patterned_bytes(25 * 1024 * 1024 + 5);
    BodyPipe pipe(256 * 1024);
    PipeReader reader(pipe);
    qsizetype offset = 0;
    while (offset < body.size()) {
        // With a single writer the room can only grow after this call, so a piece cut to this size
        // still fits when it is put.
        const auto room = pipe.room();
        EXPECT_LE(pipe.bytesAvailable(), 256 * 1024); // never more than the capacity waits
        if (room == 0) {
            QThread::yieldCurrentThread();
            continue;
        }
        // Piece sizes vary so that their edges fall at changing places in the buffer: with enough
        // room the first three are 7777, 15554 and 31108 bytes.
        const auto take = std::min<qsizetype>({room, body.size() - offset, 7777 + offset % 50000});
        pipe.put(body.mid(offset, take));
        offset += take;
    }
    pipe.finish();
    ASSERT_TRUE(reader.wait());
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(reader.received.size(), body.size());
    EXPECT_TRUE(reader.received == body);
}

TEST(BodyPipe, ABrokenBodyEndsTheReadWithAnErrorNotAShortBody) {
    BodyPipe pipe(1024);
    pipe.put("half of it");
    PipeReader reader(pipe);
    // Gives the reader time to take the bytes and find the pipe empty, so the failure arrives in
    // the middle of a body.
    QThread::msleep(20);
    pipe.fail();
    ASSERT_TRUE(reader.wait());
    EXPECT_TRUE(reader.failed);
    EXPECT_FALSE(pipe.atEnd());
}

TEST(BodyPipe, AReaderThatLeavesEarlyFreesTheBytesAndTakesNoMore) {
    BodyPipe pipe(1024 * 1024);
    pipe.put(patterned_bytes(1000));
    EXPECT_FALSE(pipe.abandoned());
    // The close comes from another thread, as a reader's would, and the join makes sure it is done
    // before the checks.
    std::thread([&pipe] { pipe.close(); }).join();
    EXPECT_TRUE(pipe.abandoned());
    EXPECT_EQ(pipe.bytesAvailable(), 0);
    // No room in spite of the 1 MiB capacity, so a writer that asks first sends nothing; the put
    // below shows that bytes put anyway are dropped.
    EXPECT_EQ(pipe.room(), 0);
    pipe.put(patterned_bytes(10));
    EXPECT_EQ(pipe.bytesAvailable(), 0);
}

TEST(UploadStream, GivesThePiecesInOrderAndEndsAtTheDeclaredLength) {
    UploadStream upload(10);
    EXPECT_TRUE(upload.append("abc"));
    EXPECT_FALSE(upload.append("defghijk")); // 11 bytes in all: refused whole
    EXPECT_EQ(upload.received(), 3);
    EXPECT_TRUE(upload.append("defg"));
    char buffer[16] = {};
    EXPECT_EQ(upload.read(buffer, 5), 5);
    EXPECT_EQ(QByteArray(buffer, 5), "abcde");
    // Seven bytes were accepted (3 + 4) and five read, which leaves "fg".
    EXPECT_EQ(upload.buffered(), 2);
    EXPECT_EQ(upload.read(buffer, 16), 2);
    EXPECT_EQ(upload.read(buffer, 16), 0); // waiting for the rest, not the end
    EXPECT_FALSE(upload.atEnd());
    EXPECT_TRUE(upload.append("hij"));
    // complete counts what has arrived, all 10 bytes, while atEnd also needs the last 3 to be
    // read.
    EXPECT_TRUE(upload.complete());
    EXPECT_EQ(upload.read(buffer, 16), 3);
    EXPECT_TRUE(upload.atEnd());
    EXPECT_EQ(upload.read(buffer, 16), -1);
}

class ResponseBodyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        body_ = patterned_bytes(9 * 1024 * 1024 + 3);
        // The handler reads body_ through this at each request; body_ is declared before server_
        // and so outlives it.
        server_ = std::make_unique<FixtureServer>([this](const FixtureServer::Request &) {
            return FixtureServer::Response{.status = 200, .headers = {}, .body = body_};
        });
    }

    QNetworkReply *get() {
        return network_.get(QNetworkRequest(QUrl(QString::fromLatin1(server_->origin() + "/big"))));
    }

    QByteArray body_;
    std::unique_ptr<FixtureServer> server_;
    QNetworkAccessManager network_;
};

TEST_F(ResponseBodyTest, StreamsTheNetworkBodyIntoThePipeAndSettlesOnce) {
    int settled = 0;
    // Given to stream and declared before the reader, so it is destroyed only after the reader's
    // thread has been joined.
    QObject owner;
    auto body = std::make_unique<ResponseBody>(get(), [&settled] { ++settled; });
    auto *pipe = body->stream(&owner);
    PipeReader reader(*pipe);
    ASSERT_TRUE(reader.wait());
    EXPECT_FALSE(reader.failed);
    EXPECT_TRUE(reader.received == body_);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(body->claim() && body->claim()); // one reader only
}

TEST_F(ResponseBodyTest, DroppingTheBodyMidwayFailsTheReaderAndReleasesTheReply) {
    QObject owner;
    auto *reply = get();
    // Turns null when the reply is deleted, which is how the test sees the release without
    // touching a dead object.
    QPointer<QNetworkReply> watched(reply);
    auto body = std::make_unique<ResponseBody>(reply, [] {});
    QPointer<BodyPipe> pipe = body->stream(&owner);
    // Let some bytes through, then cancel as fetch_cancel_body does.
    QElapsedTimer clock;
    clock.start();
    while (pipe->bytesAvailable() == 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Nobody has read yet, so the pipe holds only part of the body. The reader starts after the
    // drop and must still find a failure, not a short body.
    body.reset();
    PipeReader reader(*pipe);
    ASSERT_TRUE(reader.wait());
    EXPECT_TRUE(reader.failed);
    // deleteLater takes effect only when its event is delivered, and no event loop is running here
    // to do it, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace
