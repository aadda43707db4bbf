#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zev::server::auth {

// Wrong secrets per key (a user for vault PINs, an address for the administrator credential):
// after `failures_allowed` failures within `window`, checking is refused until the oldest of
// them has left the window. A right secret clears the record.
class failure_throttle {
  public:
    using clock = std::chrono::system_clock;

    failure_throttle(std::size_t failures_allowed, clock::duration window)
        : failures_allowed_(failures_allowed), window_(window) {}

    // The time left while the key is locked out, else nullopt.
    [[nodiscard]] std::optional<std::chrono::seconds> locked_for(const std::string &key,
                                                                 clock::time_point now);
    void record_failure(const std::string &key, clock::time_point now);
    void record_success(const std::string &key);
    void clear();

  private:
    void forget_old(std::deque<clock::time_point> &failures, clock::time_point now) const;

    const std::size_t failures_allowed_;
    const clock::duration window_;
    std::mutex mutex_;
    std::map<std::string, std::deque<clock::time_point>> failures_;
};

} // namespace zev::server::auth
