#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zev::server::auth {

// Wrong vault PINs per user. A PIN has only 100,000 values, so guessing is slowed down: after
// five wrong PINs within 15 minutes, verification is refused until the oldest of them is
// 15 minutes old. A right PIN clears the record.
class pin_throttle {
  public:
    using clock = std::chrono::system_clock;

    static constexpr std::size_t failures_allowed = 5;
    static constexpr std::chrono::minutes window{15};

    // The time left while the user is locked out, else nullopt.
    [[nodiscard]] std::optional<std::chrono::seconds> locked_for(const std::string &user_id, clock::time_point now);
    void record_failure(const std::string &user_id, clock::time_point now);
    void record_success(const std::string &user_id);
    void clear();

  private:
    void forget_old(std::deque<clock::time_point> &failures, clock::time_point now) const;

    std::mutex mutex_;
    std::map<std::string, std::deque<clock::time_point>> failures_;
};

} // namespace zev::server::auth
