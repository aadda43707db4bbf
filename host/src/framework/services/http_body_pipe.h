#pragma once

#include "framework/services/http_byte_queue.h"

#include <QIODevice>
#include <QMutex>

namespace zev::framework::services {

// A response body on its way to the page. The main thread puts the network's bytes in; the web
// engine reads them out on its own I/O thread (which is how it reads a scheme handler's device),
// so every member is guarded by one mutex. At most `capacity` bytes wait in between.
class BodyPipe final : public QIODevice {
    Q_OBJECT

  public:
    explicit BodyPipe(qint64 capacity, QObject *parent = nullptr);

    // Main thread ---------------------------------------------------------------------------
    // How many bytes put() takes now.
    [[nodiscard]] qint64 room() const;
    // Adds bytes (at most room()) and wakes the reader.
    void put(const QByteArray &bytes);
    // No more bytes: the reader reaches the end once it has read the rest.
    void finish();
    // The body broke off: the reader's next read fails.
    void fail();
    // The reader closed the device before the end (the page let go of the body).
    [[nodiscard]] bool abandoned() const;

    // Reader thread, through QIODevice --------------------------------------------------------
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] bool atEnd() const override;
    [[nodiscard]] qint64 bytesAvailable() const override;
    // Unknown: the network may have decompressed the body, so its Content-Length does not hold.
    [[nodiscard]] qint64 size() const override { return 0; }
    void close() override;

  signals:
    // Emitted on the reader's thread after a read made room, or when the reader closed early.
    void drained();

  protected:
    qint64 readData(char *data, qint64 max_size) override;
    qint64 writeData(const char *data, qint64 size) override;

  private:
    const qint64 capacity_;
    mutable QMutex mutex_;
    ByteQueue bytes_;
    bool finished_ = false;
    bool failed_ = false;
    bool closed_ = false;
};

} // namespace zev::framework::services
