/*
 * Passes a body from a writing thread to a reading thread through an in-memory queue. `put` fills
 * it until `finish` or `fail`, reads come in through `readData`, and the signals `readyRead` and
 * `drained` tell one side that the other has moved. Once the pipe is finished, failed or closed,
 * `put` drops its bytes.
 */
#include "framework/services/http_body_pipe.h"

#include <algorithm>

namespace zev::framework::services {

BodyPipe::BodyPipe(qint64 capacity, QObject *parent) : QIODevice(parent), capacity_(capacity) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 BodyPipe::room() const {
    const QMutexLocker lock(&mutex_);
    return finished_ || failed_ || closed_ ? 0 : std::max<qint64>(0, capacity_ - bytes_.size());
}

void BodyPipe::put(const QByteArray &bytes) {
    {
        const QMutexLocker lock(&mutex_);
        if (bytes.isEmpty() || finished_ || failed_ || closed_) {
            return;
        }
        bytes_.push(bytes);
    }
    // Emitted after the lock is released: a directly connected slot that reads would lock the same
    // non-recursive mutex and deadlock.
    emit readyRead();
}

void BodyPipe::finish() {
    {
        const QMutexLocker lock(&mutex_);
        finished_ = true;
    }
    emit readyRead(); // a reader waiting for bytes learns of the end
}

void BodyPipe::fail() {
    {
        const QMutexLocker lock(&mutex_);
        failed_ = true;
        bytes_.clear();
    }
    emit readyRead();
}

bool BodyPipe::abandoned() const {
    const QMutexLocker lock(&mutex_);
    return closed_ && !(finished_ && bytes_.size() == 0);
}

bool BodyPipe::atEnd() const {
    const QMutexLocker lock(&mutex_);
    return finished_ && !failed_ && bytes_.size() == 0;
}

qint64 BodyPipe::bytesAvailable() const {
    const QMutexLocker lock(&mutex_);
    return bytes_.size();
}

void BodyPipe::close() {
    {
        const QMutexLocker lock(&mutex_);
        closed_ = true;
        bytes_.clear();
    }
    QIODevice::close();
    emit drained();
}

qint64 BodyPipe::readData(char *data, qint64 max_size) {
    qint64 copied = 0;
    {
        const QMutexLocker lock(&mutex_);
        if (failed_) {
            return -1;
        }
        copied = bytes_.take(data, max_size);
        // Zero means no bytes for now and -1 means the end, so bytes still queued after `finish`
        // are handed out first.
        if (copied == 0 && finished_) {
            return -1;
        }
    }
    if (copied > 0) {
        emit drained();
    }
    return copied;
}

qint64 BodyPipe::writeData(const char *, qint64) {
    return -1; // filled through put()
}

} // namespace zev::framework::services
