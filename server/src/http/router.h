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

// Who may call a route. The pipeline checks it before the handler runs.
enum class access {
    anyone,        // no token (the public routes of the contract)
    signed_in,     // a valid bearer token; the handler reads ctx.user()
    administrator, // an administrator's session, or the emergency credential under /api/admin/
    test_mode,     // the /__test/ controls: test mode, a loopback listener, JSON, no foreign page
    loopback,      // the stand-ins' own pages (/__fake/…): only while the listener is loopback-bound
};

// Verb and path pattern to handler. Patterns are literal segments and ":name" segments that
// capture one non-empty segment ("/api/messages/:peer_id").
class router {
  public:
    void add(http::verb method, std::string pattern, access level, route_handler handler);

    struct match {
        const route_handler *handler = nullptr;
        access level = access::anyone;
        std::string_view pattern; // for logs: the pattern, never the raw path
        std::unordered_map<std::string, std::string> params;
        bool method_mismatch = false; // some route has this path, none this method
    };
    [[nodiscard]] match find(http::verb method, std::string_view path) const;

  private:
    struct route {
        http::verb method;
        std::string pattern;
        access level;
        std::vector<std::string> segments;
        route_handler handler;
    };
    std::vector<route> routes_;
};

[[nodiscard]] std::vector<std::string_view> split_path(std::string_view path);

} // namespace zev::server
