/*
 * Counts wrong PINs per user and turns every full batch of failures into a lockout that doubles in
 * length. Callers ask locked_for first, as record_failure does not look at a running lock; one
 * mutex guards all records.
 */
#include "auth/pin_throttle.h"

#include <algorithm>

namespace zev::server::auth {

std::optional<std::chrono::seconds> pin_throttle::locked_for(const std::string &user_id, clock::time_point now)
{
    const std::lock_guard lock{mutex_};
    const auto found = records_.find(user_id);
    if (found == records_.end() || found->second.locked_until <= now)
        return std::nullopt;
    // Rounded up, so 1.2 seconds left is reported as 2 and waiting that long is enough.
    const auto left = std::chrono::ceil<std::chrono::seconds>(found->second.locked_until - now);
    return std::max(left, std::chrono::seconds{1});
}

void pin_throttle::record_failure(const std::string &user_id, clock::time_point now)
{
    const std::lock_guard lock{mutex_};
    auto &entry = records_[user_id];
    entry.failures += 1;
    if (entry.failures < failures_per_lockout)
        return;
    // The factor goes 1, 2, 4 and stops at 64, which also keeps the shift in range.
    const auto doubling = std::min(entry.lockouts, 6);
    const auto length = std::min(first_lockout * (1 << doubling), longest_lockout);
    entry.locked_until = now + length;
    entry.lockouts += 1;
    entry.failures = 0;
}

void pin_throttle::record_success(const std::string &user_id)
{
    const std::lock_guard lock{mutex_};
    records_.erase(user_id);
}

void pin_throttle::clear()
{
    const std::lock_guard lock{mutex_};
    records_.clear();
}

} // namespace zev::server::auth
