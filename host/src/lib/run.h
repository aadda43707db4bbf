#pragma once

namespace zev::lib {

// Assembles the application and runs it; the process ends inside (exit code of the event loop,
// or a fatal start-up error).
[[noreturn]] void run();

} // namespace zev::lib
