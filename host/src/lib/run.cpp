/*
 * Starts the application: it sets up the builder with services, command dispatcher and setup hook,
 * builds the context on the startup thread, and hands it to the builder to run. `run` ends the
 * process itself, with 101 after a failure or else with the application's own exit code.
 */
#include "lib/run.h"

#include "context/app_context.h"
#include "framework/app_builder.h"
#include "framework/services/services.h"
#include "framework/startup_thread.h"
#include "lib/host_commands.h"
#include "lib/setup_app.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zev::lib {

namespace {

// Like a panic in the entry routine: a line on standard error and exit code 101. No dialog:
// nothing the user could do about it.
[[noreturn]] void fatal(const std::string &message) {
    std::fprintf(stderr, "zev-desktop: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(101);
}

} // namespace

void register_services(framework::AppBuilder &builder) {
    builder.register_service(framework::services::create_opener_service())
        .register_service(framework::services::create_dialog_service())
        .register_service(framework::services::create_fs_service())
        .register_service(framework::services::create_http_service())
        .register_service(framework::services::create_notification_service())
        .register_service(framework::services::create_os_service())
        .register_service(framework::services::create_updater_service())
        .register_service(framework::services::create_process_service());
}

void run() {
    framework::AppBuilder builder;
    register_services(builder);
    builder.set_command_dispatcher(&dispatch_command);
    builder.set_setup_hook(&setup_app);

    auto startup = framework::build_on_startup_thread(
        [] { return context::build_app_context(context::generated::web_dist()); });
    // Checked first, because a thread that never started also leaves the context empty and would
    // otherwise be reported as a panic.
    if (!startup.thread_error.empty()) {
        fatal("unable to create thread with 8MiB stack: " + startup.thread_error);
    }
    // An exception may carry an empty message, so the context is tested as well; this also
    // guarantees a value for the dereference below.
    if (!startup.panic.empty() || !startup.context) {
        fatal("the generated context panicked during creation: " + startup.panic);
    }

    const auto outcome = builder.run(std::move(*startup.context));
    if (!outcome.error.isEmpty()) {
        fatal("error while running the application: " + outcome.error.toStdString());
    }
    // `std::exit` does not unwind the stack, so the destructors of `builder` and the other locals
    // here do not run.
    std::exit(outcome.exit_code);
}

} // namespace zev::lib
