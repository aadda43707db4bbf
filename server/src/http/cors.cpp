/*
 * Decides which browser origins may read answers and writes the CORS headers for them. A preflight
 * gets a complete 204 answer, while apply_cors adds headers to a response already made; both ask
 * origin_allowed, so they agree. Unless a response is open to all, the request's own origin is
 * echoed back, hence the Vary header.
 */
#include "http/cors.h"

#include <algorithm>
#include <cctype>

namespace zev::server {
namespace {

// After the host only a colon and one to five digits may follow: ":5173" passes, while ".example"
// fails at its first character. The port's range is not checked.
bool is_loopback_http_origin(std::string_view origin) {
    for (std::string_view prefix : {"http://localhost", "http://127.0.0.1"}) {
        if (!origin.starts_with(prefix))
            continue;
        auto rest = origin.substr(prefix.size());
        if (rest.empty())
            return true;
        if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6)
            return false;
        return std::all_of(rest.begin() + 1, rest.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    }
    return false;
}

} // namespace

// Configured origins must match exactly, scheme and port included; other loopback origins pass
// only in test mode.
bool origin_allowed(const server_config &config, std::string_view origin) {
    if (origin.empty())
        return false;
    if (std::find(config.allowed_origins.begin(), config.allowed_origins.end(), origin) !=
        config.allowed_origins.end())
        return true;
    return config.test_mode && is_loopback_http_origin(origin);
}

bool is_preflight(const request &req) {
    return req.method() == http::verb::options && req.count(http::field::origin) != 0 &&
           req.count(http::field::access_control_request_method) != 0;
}

// A refused origin still gets 204 but no allow headers, and so the browser does not send the real
// request.
response preflight_response(const request &req, const server_config &config) {
    response res{http::status::no_content, req.version()};
    const auto origin = req[http::field::origin];
    res.set(http::field::vary, "Origin");
    if (origin_allowed(config, origin)) {
        res.set(http::field::access_control_allow_origin, origin);
        res.set(http::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE, OPTIONS");
        res.set(http::field::access_control_allow_headers,
                "Authorization, Content-Type, X-Quen-Client-Version, If-Match");
        res.set(http::field::access_control_max_age, "600");
        if (req["Access-Control-Request-Private-Network"] == "true")
            res.set("Access-Control-Allow-Private-Network", "true");
    }
    res.prepare_payload();
    return res;
}

void apply_cors(const request &req, response &res, const server_config &config, bool open_to_all) {
    // The header is the same for every origin here, so this branch needs no Vary.
    if (open_to_all) {
        res.set(http::field::access_control_allow_origin, "*");
        return;
    }
    const auto origin = req[http::field::origin];
    if (origin.empty())
        return;
    res.set(http::field::vary, "Origin");
    if (origin_allowed(config, origin))
        res.set(http::field::access_control_allow_origin, origin);
}

} // namespace zev::server
