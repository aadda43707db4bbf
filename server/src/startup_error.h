#pragma once

#include <stdexcept>
#include <string>

namespace zev::server {

// The service cannot start as configured, for a reason the person starting it can fix: the
// message says what is wrong and what to do, and main exits with `exit_code` without a trace.
class startup_error : public std::runtime_error {
  public:
    explicit startup_error(const std::string &message, int exit_code = 2)
        : std::runtime_error(message), exit_code_(exit_code) {}
    [[nodiscard]] int exit_code() const { return exit_code_; }

  private:
    int exit_code_;
};

} // namespace zev::server
