#include "http/rate_limit.h"

namespace zev::server {

bool rate_limiter::hit(const std::string &key, int limit, std::chrono::milliseconds window,
                       std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100'000) {
        // Old windows are only dropped here, so the table cannot grow without bound.
        std::erase_if(buckets_,
                      [&](const auto &item) { return now_ms - item.second.window_start >= window.count(); });
    }
    auto &b = buckets_[key];
    if (now_ms - b.window_start >= window.count()) {
        b.window_start = now_ms;
        b.count = 0;
    }
    if (b.count >= limit)
        return false;
    ++b.count;
    return true;
}

void rate_limiter::clear() {
    std::lock_guard lock(mutex_);
    buckets_.clear();
}

} // namespace zev::server
