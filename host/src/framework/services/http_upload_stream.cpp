#include "framework/services/http_upload_stream.h"

namespace zev::framework::services {

UploadStream::UploadStream(qint64 length, QObject *parent) : QIODevice(parent), length_(length) {
    // Unbuffered: QIODevice would otherwise copy every piece once more into its own buffer.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool UploadStream::append(const QByteArray &piece) {
    if (piece.size() > length_ - received_) {
        return false;
    }
    if (piece.isEmpty()) {
        return true;
    }
    pieces_.push(piece);
    received_ += piece.size();
    emit readyRead();
    return true;
}

qint64 UploadStream::bytesAvailable() const {
    return buffered() + QIODevice::bytesAvailable();
}

bool UploadStream::atEnd() const {
    return delivered_ == length_;
}

qint64 UploadStream::readData(char *data, qint64 max_size) {
    if (delivered_ == length_) {
        return -1; // the whole declared body went out: the end of the stream
    }
    const auto copied = pieces_.take(data, max_size);
    delivered_ += copied;
    if (copied > 0) {
        emit drained();
    }
    return copied;
}

qint64 UploadStream::writeData(const char *, qint64) {
    return -1; // read-only: pieces come through append()
}

} // namespace zev::framework::services
