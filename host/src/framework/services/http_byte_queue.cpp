/*
 * Queues byte pieces and copies them out across piece boundaries, remembering how far the front
 * piece has been read.
 */
#include "framework/services/http_byte_queue.h"

#include <algorithm>
#include <cstring>

namespace zev::framework::services {

void ByteQueue::push(const QByteArray &bytes) {
    if (!bytes.isEmpty()) {
        pieces_.push_back(bytes);
        size_ += bytes.size();
    }
}

qint64 ByteQueue::take(char *data, qint64 max_size) {
    qint64 copied = 0;
    while (copied < max_size && !pieces_.empty()) {
        const auto &front = pieces_.front();
        // With pieces of 3 and 5 bytes, taking 4 copies 3, pops the first piece, copies 1 more,
        // and leaves `head_offset_` at 1 and `size_` at 4.
        const auto count = std::min<qint64>(max_size - copied, front.size() - head_offset_);
        std::memcpy(data + copied, front.constData() + head_offset_, static_cast<std::size_t>(count));
        copied += count;
        head_offset_ += count;
        if (head_offset_ == front.size()) {
            pieces_.pop_front();
            head_offset_ = 0;
        }
    }
    size_ -= copied;
    return copied;
}

void ByteQueue::clear() {
    pieces_.clear();
    head_offset_ = 0;
    size_ = 0;
}

} // namespace zev::framework::services
