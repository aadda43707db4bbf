/*
 * Runs the HTTP session code over TLS on a port of its own. make_tls_context loads and checks the
 * certificate pair, and start_tls_listener binds the port and hands each accepted socket to
 * serve_tls. That coroutine completes the handshake before run_http_session sees the stream. The
 * connections share one context by reference.
 */
#include "service/tls_listener.h"

#include "app/app_context.h"
#include "service/listener.h"

#include <boost/beast/ssl.hpp>
#include <stdexcept>

namespace zev::server {
namespace {

net::awaitable<void> serve_tls(tcp::socket socket, app_context &app, net::ssl::context &tls) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), tls);
    // A silent peer must not hold the connection open any longer than one that sends no header.
    beast::get_lowest_layer(stream).expires_after(app.config.limits.header_timeout);
    // as_tuple returns a failed handshake as an error code instead of throwing, so a timeout or a
    // bad client hello ends here quietly.
    auto [ec] =
        co_await stream.async_handshake(net::ssl::stream_base::server, net::as_tuple(net::use_awaitable));
    if (ec)
        co_return;
    co_await run_http_session(std::move(stream), app);
}

} // namespace

net::ssl::context make_tls_context(const tls::certificate_files &files) {
    net::ssl::context context(net::ssl::context::tls_server);
    context.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                        net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                        net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
    beast::error_code ec;
    context.use_certificate_chain_file(files.certificate.string(), ec);
    // The key is loaded only after the certificate, so ec keeps the first failure for the message.
    if (!ec)
        context.use_private_key_file(files.key.string(), net::ssl::context::pem, ec);
    // Two readable files can still be a mismatched pair; ec is empty then, and only this check
    // notices.
    if (ec || SSL_CTX_check_private_key(context.native_handle()) != 1)
        throw std::runtime_error("TLS certificate " + files.certificate.string() + " and key " +
                                 files.key.string() + " cannot be used together" +
                                 (ec ? ": " + ec.message() : std::string()));
    return context;
}

tcp::endpoint start_tls_listener(app_context &app, net::ssl::context &tls) {
    const tcp::endpoint wanted(net::ip::make_address(app.config.listen_address), app.config.tls_port);
    const auto bound = listen_on(app, wanted, [&tls](tcp::socket socket, app_context &owner) {
        return serve_tls(std::move(socket), owner, tls);
    });
    // With tls_port 0 the system picks the port, so the bound one is recorded.
    app.set_bound_tls_port(bound.port());
    return bound;
}

} // namespace zev::server
