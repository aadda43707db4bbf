#pragma once

#include "http/net.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zev::server {

struct request_context;

using route_handler = std::function<net::awaitable<response>(request_context &)>;

// Verb and path pattern to handler. Patterns are literal segments and ":name" segments that
// capture one non-empty segment ("/api/messages/:peer_id").
class router {
public:
    void add(http::verb method, std::string pattern, route_handler handler);

    struct match {
        const route_handler *handler = nullptr;
        std::string_view pattern; // for logs: the pattern, never the raw path
        std::unordered_map<std::string, std::string> params;
        bool method_mismatch = false; // some route has this path, none this method
    };
    [[nodiscard]] match find(http::verb method, std::string_view path) const;

private:
    struct route {
        http::verb method;
        std::string pattern;
        std::vector<std::string> segments;
        route_handler handler;
    };
    std::vector<route> routes_;
};

[[nodiscard]] std::vector<std::string_view> split_path(std::string_view path);

} // namespace zev::server
