/*
 * Keeps the two rights that one grant gives: a write that is used up by the first attempt, and a
 * read that lasts as long as the object. Paths are compared as exact strings, so both sides must
 * resolve them the same way.
 */
#include "framework/services/path_grants.h"

namespace zev::framework::services {

void PathGrants::grant(const QString &resolved_path, const QDateTime &now) {
    writable_until_.insert(resolved_path, now.addSecs(std::chrono::seconds(kWriteWindow).count()));
    readable_.insert(resolved_path);
}

bool PathGrants::take_write(const QString &resolved_path, const QDateTime &now) {
    const auto it = writable_until_.constFind(resolved_path);
    if (it == writable_until_.constEnd()) {
        return false;
    }
    const bool in_time = now <= it.value();
    // The entry goes even when it has expired, so a late attempt cannot be repeated without a new
    // grant.
    writable_until_.erase(it);
    return in_time;
}

bool PathGrants::may_read(const QString &resolved_path) const {
    return readable_.contains(resolved_path);
}

} // namespace zev::framework::services
