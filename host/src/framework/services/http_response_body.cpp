#include "framework/services/http_response_body.h"

#include "framework/services/http_body_pipe.h"

#include <QNetworkReply>
#include <algorithm>

namespace zev::framework::services {

ResponseBody::ResponseBody(QNetworkReply *reply, std::function<void()> on_settled)
    : reply_(reply), on_settled_(std::move(on_settled)) {
    reply->setReadBufferSize(kReadAhead);
    QObject::connect(reply, &QNetworkReply::readyRead, connections_.get(), [this] { pump(); });
    QObject::connect(reply, &QNetworkReply::finished, connections_.get(), [this] { pump(); });
}

ResponseBody::~ResponseBody() {
    connections_.reset();
    if (pipe_ && !complete_) {
        pipe_->fail(); // the page reads an error, never a short body taken for a whole one
    }
    if (reply_) {
        reply_->abort();
        reply_->deleteLater();
    }
}

bool ResponseBody::claim() {
    if (claimed_) {
        return false;
    }
    claimed_ = true;
    return true;
}

BodyPipe *ResponseBody::stream(QObject *pipe_parent) {
    auto *pipe = new BodyPipe(kPipeCapacity, pipe_parent);
    pipe_ = pipe;
    // The reader drains the pipe on the web engine's thread; the refill happens here.
    QObject::connect(
        pipe, &BodyPipe::drained, connections_.get(), [this] { pump(); }, Qt::QueuedConnection);
    QObject::connect(pipe, &QObject::destroyed, connections_.get(), [this] {
        if (!complete_) {
            settle();
        }
    });
    pump();
    return pipe;
}

void ResponseBody::pump() {
    if (!reply_ || !pipe_ || complete_) {
        return;
    }
    if (pipe_->abandoned()) {
        settle();
        return;
    }
    for (auto room = pipe_->room(); room > 0 && reply_->bytesAvailable() > 0; room = pipe_->room()) {
        pipe_->put(reply_->read(std::min(room, reply_->bytesAvailable())));
    }
    if (!reply_->isFinished() || reply_->bytesAvailable() > 0) {
        return;
    }
    // An error status still has a body to read; only a broken transfer fails it.
    const auto error = reply_->error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
        pipe_->fail();
    } else {
        pipe_->finish();
    }
    complete_ = true;
    settle();
}

void ResponseBody::settle() {
    if (settled_) {
        return;
    }
    settled_ = true;
    on_settled_();
}

} // namespace zev::framework::services
