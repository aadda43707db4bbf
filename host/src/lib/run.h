#pragma once

namespace zev::framework {
class AppBuilder;
}

namespace zev::lib {

// Registers the eight service plugins in their fixed order: opener, dialog, fs, http,
// notification, os, updater, process.
void register_services(framework::AppBuilder &builder);

// Assembles the application and runs it; the process ends inside (exit code of the event loop,
// or a fatal start-up error).
[[noreturn]] void run();

} // namespace zev::lib
