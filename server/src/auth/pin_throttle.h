#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zev::server::auth {

// Wrong vault PINs per user. A PIN has only 100,000 values, so guessing is slowed down: five
// wrong PINs lock verification for 60 s, each further lock-out lasts twice as long (at most an
// hour), and a right PIN clears the record.
class pin_throttle {
public:
    using clock = std::chrono::steady_clock;

    static constexpr int failures_per_lockout = 5;
    static constexpr std::chrono::seconds first_lockout{60};
    static constexpr std::chrono::seconds longest_lockout{3600};

    // The time left while the user is locked out, else nullopt.
    [[nodiscard]] std::optional<std::chrono::seconds> locked_for(const std::string &user_id, clock::time_point now);
    void record_failure(const std::string &user_id, clock::time_point now);
    void record_success(const std::string &user_id);
    void clear();

private:
    struct record {
        int failures = 0;
        int lockouts = 0;
        clock::time_point locked_until{};
    };

    std::mutex mutex_;
    std::map<std::string, record> records_;
};

} // namespace zev::server::auth
