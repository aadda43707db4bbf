#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zev::server {

// Fixed-window counters: at most `limit` hits per key and window.
class rate_limiter {
  public:
    // True when the hit is allowed (and counted).
    [[nodiscard]] bool hit(const std::string &key, int limit, std::chrono::milliseconds window,
                           std::int64_t now_ms);
    void clear();

  private:
    struct bucket {
        std::int64_t window_start = 0;
        int count = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, bucket> buckets_;
};

} // namespace zev::server
