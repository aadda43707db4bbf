#include "http/io_threads.h"

#include <algorithm>

namespace zev::server {

io_threads::io_threads(unsigned count) {
    count = std::max(count, 1u);
    for (unsigned i = 0; i < count; ++i) {
        // One thread runs each: told so, a context keeps what it queues for itself off the shared queue.
        contexts_.push_back(std::make_unique<net::io_context>(1));
        keep_running_.push_back(net::make_work_guard(*contexts_.back()));
    }
}

io_threads::~io_threads() {
    stop();
    join();
}

net::io_context &io_threads::next() {
    return *contexts_[turn_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
}

void io_threads::run() {
    for (std::size_t i = 1; i < contexts_.size(); ++i)
        threads_.emplace_back([context = contexts_[i].get()] { context->run(); });
    contexts_.front()->run();
    stop();
    join();
}

void io_threads::start() {
    for (auto &context : contexts_)
        threads_.emplace_back([context = context.get()] { context->run(); });
}

void io_threads::stop() {
    for (auto &context : contexts_)
        context->stop();
}

} // namespace zev::server
