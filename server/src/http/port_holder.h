#pragma once

#include <cstdint>
#include <string>

namespace zev::server {

// Who listens on a TCP port of this machine, for the message when the service cannot bind it:
// "process 1234 (python3 -m http.server 8787)", or "another program" when the process is not
// visible to this user.
[[nodiscard]] std::string describe_port_holder(std::uint16_t port);

} // namespace zev::server
