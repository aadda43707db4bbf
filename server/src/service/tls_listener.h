#pragma once

#include "http/net.h"
#include "http/tls_certificate.h"

#include <boost/asio/ssl/context.hpp>

namespace zev::server {

struct app_context;

// TLS 1.2 and later with the given pair. Throws std::runtime_error naming the files when they
// cannot be read or do not belong together.
[[nodiscard]] net::ssl::context make_tls_context(const tls::certificate_files &files);

// Binds the TLS listener from the config (object storage, the update service and the pages that
// must be https): the same router and session code as the main listener, after a handshake.
// `tls` must outlive the listener.
tcp::endpoint start_tls_listener(app_context &app, net::ssl::context &tls);

} // namespace zev::server
