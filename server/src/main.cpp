/*
 * Starts the server and runs it until SIGINT or SIGTERM. The arguments become a config that moves
 * into app, the routes are added, the plain and the TLS listener start, and threads.run() then
 * does the work until the signal handler stops it. Exceptions on the way end in a message on
 * stderr and an exit code.
 */
#include "api/routes.h"
#include "app/app_context.h"
#include "http/config.h"
#include "http/io_threads.h"
#include "service/listener.h"
#include "service/tls_listener.h"
#include "startup_error.h"

#include <csignal>
#include <iostream>
#include <sodium.h>

int main(int argc, char **argv) {
    using namespace zev::server;
    auto args = parse_args(argc, argv);
    if (!args.config) {
        (args.exit_code == 0 ? std::cout : std::cerr) << args.message;
        return args.exit_code;
    }
    // sodium_init returns 1 when the library is already initialised, so just a negative result is
    // a failure.
    if (sodium_init() < 0) {
        std::cerr << "libsodium failed to start\n";
        return 1;
    }
    try {
        io_threads threads(args.config->threads);
        // threads is declared before app and so destroyed after it. The config is moved from here,
        // so later code must read app.config.
        app_context app(std::move(*args.config), threads.first().get_executor());
        app.connection_threads = &threads;
        // The routes and connection_threads have to be in place before a listener can accept a
        // connection.
        api::add_all_routes(app);
        const auto endpoint = start_listener(app);
        const auto tls_files =
            app.config.tls_certificate_file.empty()
                ? tls::load_or_create(app.config.data_dir)
                : tls::certificate_files{app.config.tls_certificate_file, app.config.tls_key_file};
        auto tls_context = make_tls_context(tls_files);
        const auto tls_endpoint = start_tls_listener(app, tls_context);

        net::signal_set signals(threads.first(), SIGINT, SIGTERM);
        signals.async_wait([&](const beast::error_code &, int) { threads.stop(); });

        // Tests read this line to learn the port when started with --port 0.
        std::cout << "zev-server listening on http://" << endpoint.address().to_string() << ":"
                  << endpoint.port() << (app.config.test_mode ? " (test mode)" : "") << std::endl;
        std::cout << "zev-server listening on https://" << tls_endpoint.address().to_string() << ":"
                  << tls_endpoint.port() << " (certificate " << tls_files.certificate.string() << ")"
                  << std::endl;
        threads.run();
    } catch (const startup_error &error) {
        // startup_error carries its own exit code, so it is caught ahead of the general handler.
        std::cerr << error.what() << "\n";
        return error.exit_code();
    } catch (const std::exception &error) {
        std::cerr << "zev-server: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
