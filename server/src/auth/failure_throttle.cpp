/*
 * Keeps recent failure times per key in a mutex-guarded map and derives lockouts from them.
 * Callers ask locked_for before checking a secret, then report the outcome; expired entries are
 * dropped as a key is touched.
 */
#include "auth/failure_throttle.h"

#include <algorithm>

namespace zev::server::auth {

void failure_throttle::forget_old(std::deque<clock::time_point> &failures, clock::time_point now) const {
    // Times are appended in call order, so the scan stops at the first recent one. A failure
    // exactly `window_` old is already forgotten.
    while (!failures.empty() && failures.front() + window_ <= now)
        failures.pop_front();
}

std::optional<std::chrono::seconds> failure_throttle::locked_for(const std::string &key,
                                                                 clock::time_point now) {
    const std::lock_guard lock{mutex_};
    const auto found = failures_.find(key);
    if (found == failures_.end())
        return std::nullopt;
    auto &failures = found->second;
    forget_old(failures, now);
    if (failures.size() < failures_allowed_) {
        // Erasing the emptied entry keeps the map from holding keys with no recent failures.
        if (failures.empty())
            failures_.erase(found);
        return std::nullopt;
    }
    // Locked until the failure that made the count reach the limit leaves the window.
    const auto unlocks = failures[failures.size() - failures_allowed_] + window_;
    // Rounding up reports 200 ms left as 1 s, so a locked key does not show zero.
    return std::max(std::chrono::ceil<std::chrono::seconds>(unlocks - now), std::chrono::seconds{1});
}

void failure_throttle::record_failure(const std::string &key, clock::time_point now) {
    const std::lock_guard lock{mutex_};
    auto &failures = failures_[key];
    forget_old(failures, now);
    failures.push_back(now);
    // Only the newest few matter for the lock.
    while (failures.size() > failures_allowed_)
        failures.pop_front();
}

void failure_throttle::record_success(const std::string &key) {
    const std::lock_guard lock{mutex_};
    failures_.erase(key);
}

void failure_throttle::clear() {
    const std::lock_guard lock{mutex_};
    failures_.clear();
}

} // namespace zev::server::auth
