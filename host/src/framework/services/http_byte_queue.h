#pragma once

#include <QByteArray>
#include <deque>

namespace zev::framework::services {

// Bytes waiting between a producer and a consumer, kept as the pieces they arrived in (no copy
// on the way in) and read out in any sizes.
class ByteQueue {
  public:
    void push(const QByteArray &bytes);
    // Copies up to `max_size` bytes into `data` and drops them; returns how many.
    qint64 take(char *data, qint64 max_size);
    void clear();
    [[nodiscard]] qint64 size() const { return size_; }

  private:
    std::deque<QByteArray> pieces_;
    qsizetype head_offset_ = 0; // bytes of pieces_.front() already taken
    qint64 size_ = 0;
};

} // namespace zev::framework::services
