#pragma once

#include "framework/services/http_byte_queue.h"

#include <QIODevice>

namespace zev::framework::services {

// A request body that the page sends in pieces: a sequential device of a declared length that the
// network stack reads while the pieces still arrive, so the host holds a few pieces at a time,
// never the whole body. Lives and is read on the main thread.
class UploadStream final : public QIODevice {
    Q_OBJECT

  public:
    explicit UploadStream(qint64 length, QObject *parent = nullptr);

    [[nodiscard]] qint64 length() const { return length_; }
    [[nodiscard]] qint64 received() const { return received_; }
    [[nodiscard]] bool complete() const { return received_ == length_; }
    // Bytes received and not yet read by the network stack.
    [[nodiscard]] qint64 buffered() const { return received_ - delivered_; }

    // Adds the next piece; false, and nothing added, when it would pass the declared length.
    bool append(const QByteArray &piece);

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool atEnd() const override;

  signals:
    // The network stack took bytes, so there may be room for the next piece.
    void drained();

  protected:
    qint64 readData(char *data, qint64 max_size) override;
    qint64 writeData(const char *data, qint64 size) override;

  private:
    qint64 length_;
    qint64 received_ = 0;
    qint64 delivered_ = 0;
    ByteQueue pieces_;
};

} // namespace zev::framework::services
