#pragma once

#include "http/net.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zev::server {

// The service's I/O threads, one io_context each. A connection is handed to one of them when it
// is accepted and stays there: its socket, timers and handlers use that thread's queues only.
// One io_context run by every thread makes each wake-up, timer and handler pass through locks
// all threads share, and a connection's steps hop between cores.
class io_threads {
  public:
    explicit io_threads(unsigned count);
    io_threads(const io_threads &) = delete;
    io_threads &operator=(const io_threads &) = delete;
    ~io_threads();

    // Where the service's own work runs: the first thread's context.
    [[nodiscard]] net::io_context &first() { return *contexts_.front(); }
    // The context for the next new connection, each in turn.
    [[nodiscard]] net::io_context &next();

    // Runs every context, the first on the calling thread, until stop(); then joins the others.
    void run();
    // Runs every context on threads of their own and returns; the destructor joins them.
    void start();
    // Stops every context; safe from any thread, a handler included.
    void stop();
    // Waits for the threads start() made (after stop(), before what their handlers use goes).
    void join() { threads_.clear(); }

  private:
    std::vector<std::unique_ptr<net::io_context>> contexts_;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running_;
    std::vector<std::jthread> threads_;
    std::atomic<std::size_t> turn_{0};
};

} // namespace zev::server
