#pragma once

#include "context/app_context.h"

#include <functional>
#include <optional>
#include <string>

namespace zev::framework {

inline constexpr std::size_t kStartupStackSize = 8 * 1024 * 1024;

struct StartupOutcome {
    std::optional<context::AppContext> context;
    std::string thread_error; // the thread could not be created
    std::string panic;        // building the context threw
};

// Runs `build` on a thread of its own with an 8 MiB stack and waits for it; the context moves
// back to the caller's thread.
[[nodiscard]] StartupOutcome build_on_startup_thread(const std::function<context::AppContext()> &build);

} // namespace zev::framework
