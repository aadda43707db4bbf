/*
 * Keeps injected failures behind one mutex and mirrors whether anything is set in an atomic flag,
 * so lookups return early without locking when nothing is armed. Each change refreshes that flag
 * before it releases the lock.
 */
#include "http/faults.h"

namespace zev::server {

void fault_table::add(fault f) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(f));
    note_armed();
}

void fault_table::force_version(forced_version_block block) {
    std::lock_guard lock(mutex_);
    forced_ = std::move(block);
    note_armed();
}

void fault_table::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    forced_.reset();
    note_armed();
}

std::optional<fault> fault_table::take(std::string_view method, std::string_view path) {
    if (!armed_.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->method && *it->method != method)
            continue;
        if (!path.starts_with(it->path_prefix))
            continue;
        fault hit = *it;
        // With times at 2, the first take leaves 1 and the second reaches 0 and erases the entry.
        // The copy in `hit` is made beforehand, so it survives the erase.
        if (it->times && --*it->times <= 0) {
            faults_.erase(it);
            note_armed();
        }
        return hit;
    }
    return std::nullopt;
}

std::optional<forced_version_block> fault_table::forced_version() const {
    if (!armed_.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    return forced_;
}

} // namespace zev::server
