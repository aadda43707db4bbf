/*
 * Keeps one bounded list of JSON entries per kind, with one mutex guarding the whole map.
 */
#include "standins/event_journal.h"

namespace zev::server::standins {

void event_journal::record(std::string_view kind, boost::json::object entry) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(kind);
    if (found == entries_.end())
        found = entries_.emplace(std::string(kind), boost::json::array{}).first;
    auto &list = found->second;
    // Dropping the oldest before appending keeps the limit: the 1001st entry pushes out the first.
    if (list.size() >= max_entries)
        list.erase(list.begin());
    list.push_back(std::move(entry));
}

boost::json::array event_journal::entries(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(kind);
    // Returns a copy, usable after the lock is released.
    return found == entries_.end() ? boost::json::array{} : found->second;
}

void event_journal::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace zev::server::standins
