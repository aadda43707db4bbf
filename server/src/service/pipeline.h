#pragma once

#include "http/net.h"

#include <string>

namespace zev::server {

struct app_context;

// What the connection does with a handled request.
struct outcome {
    enum class action { send, drop, hang };
    response res;
    action next = action::send;
};

// The cross-cutting rules in their order: preflights, test controls, injected faults, the
// client version gate, routing, static files; CORS and the access log on every answer.
net::awaitable<outcome> handle_request(request &req, app_context &app, std::string remote_address);

} // namespace zev::server
