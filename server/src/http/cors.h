#pragma once

#include "http/config.h"
#include "http/net.h"

#include <string_view>

namespace zev::server {

// The desktop host's page origin and the local development origins; in test mode also any
// loopback http origin, because browser tests serve their pages on a free port.
[[nodiscard]] bool origin_allowed(const server_config &config, std::string_view origin);

// Answer to an OPTIONS preflight: 204, with the allow headers only for an allowed origin.
[[nodiscard]] response preflight_response(const request &req, const server_config &config);

// Adds the CORS headers to an actual answer. /health is open to every origin.
void apply_cors(const request &req, response &res, const server_config &config, bool open_to_all);

[[nodiscard]] bool is_preflight(const request &req);

} // namespace zev::server
