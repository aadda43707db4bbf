/*
 * Matches a request path against the registered patterns segment by segment. add splits a pattern
 * once, and find splits the path by the same rule and walks the routes in the order they were
 * added, so the first match wins.
 */
#include "http/router.h"

namespace zev::server {

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    if (!path.empty() && path.front() == '/')
        start = 1;
    // "<=" keeps a trailing empty segment: "/a/" gives "a" and "", so it differs from "/a". Both
    // "/" and "" give one empty segment.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto stop = end == std::string_view::npos ? path.size() : end;
        parts.push_back(path.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

void router::add(http::verb method, std::string pattern, access level, route_handler handler) {
    route r{method, pattern, level, {}, std::move(handler)};
    for (auto part : split_path(pattern))
        r.segments.emplace_back(part);
    routes_.push_back(std::move(r));
}

router::match router::find(http::verb method, std::string_view path) const {
    match result;
    const auto parts = split_path(path);
    for (const auto &r : routes_) {
        if (r.segments.size() != parts.size())
            continue;
        std::unordered_map<std::string, std::string> params;
        bool same = true;
        for (std::size_t i = 0; i < parts.size() && same; ++i) {
            const auto &segment = r.segments[i];
            if (!segment.empty() && segment.front() == ':') {
                if (parts[i].empty())
                    same = false;
                else
                    params.emplace(segment.substr(1), parts[i]);
            } else if (segment != parts[i]) {
                same = false;
            }
        }
        if (!same)
            continue;
        // HEAD may use a GET route. On a mismatch the search goes on, as a later route may have
        // the same path with the right method.
        if (r.method != method && !(method == http::verb::head && r.method == http::verb::get)) {
            result.method_mismatch = true;
            continue;
        }
        // Handler and pattern point into routes_, so a later add can leave an earlier match
        // dangling.
        result.handler = &r.handler;
        result.level = r.level;
        result.pattern = r.pattern;
        result.params = std::move(params);
        result.method_mismatch = false;
        return result;
    }
    return result;
}

} // namespace zev::server
