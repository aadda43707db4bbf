#pragma once

#include "framework/services/resource_table.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QNetworkReply;

namespace zev::framework::services {

class BodyPipe;

// The body of an answer of the HTTP service, held for the page until it reads it through a body
// address (or lets it go). The network reply reads ahead at most a bounded amount; once the page
// reads, bytes move into a BodyPipe as fast as the page takes them.
class ResponseBody final : public Resource {
  public:
    // Bytes read ahead from the network before the page asks, and bytes waiting in the pipe.
    static constexpr qint64 kReadAhead = 1024 * 1024;
    static constexpr qint64 kPipeCapacity = 2 * 1024 * 1024;

    // `on_settled` runs once, after the body went out whole, broke off or was abandoned by its
    // reader; the owner then releases this record (never from within the call).
    ResponseBody(QNetworkReply *reply, std::function<void()> on_settled);
    ~ResponseBody() override;

    // The page asked for the body's address: a second reader is refused.
    bool claim();
    // Moves the body into a new pipe owned by `pipe_parent` and returns the pipe.
    [[nodiscard]] BodyPipe *stream(QObject *pipe_parent);

  private:
    void pump();
    void settle();

    QPointer<QNetworkReply> reply_;
    QPointer<BodyPipe> pipe_;
    // The receiver of every connection: gone first on destruction, so no signal (abort() emits
    // finished at once) reaches a half-destroyed record.
    std::unique_ptr<QObject> connections_ = std::make_unique<QObject>();
    std::function<void()> on_settled_;
    bool claimed_ = false;
    bool settled_ = false;
    bool complete_ = false; // every byte is in the pipe (or the body failed)
};

} // namespace zev::framework::services
