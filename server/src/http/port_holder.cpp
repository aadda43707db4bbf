/*
 * Names the process that listens on a port, for use in a message, by reading Linux's /proc. It
 * first finds the listening socket's inode in the kernel's TCP tables, then looks through the open
 * descriptors of each process for a link to that inode. Whatever cannot be read or found ends in
 * the vague "another program" and not in an error.
 */
#include "http/port_holder.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace zev::server {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view listen_state = "0A";

// The inode of a socket listening on the port, from the kernel's socket tables.
std::optional<std::string> listening_inode(std::uint16_t port) {
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // Columns are read by position. The two queue sizes are joined by a colon, as are the
            // timer's values, so each pair is one field and the inode is the tenth.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                inode;
            const auto colon = local.rfind(':');
            if (colon == std::string::npos || state != listen_state)
                continue;
            // The port is the hexadecimal part after the last colon: 0100007F:1F90 gives 1F90,
            // which is 8080.
            if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
                return inode;
        }
    }
    return std::nullopt;
}

std::string command_line_of(const fs::path &process) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Arguments in cmdline end with a NUL. The trailing ones go first, so that only those between
    // arguments become spaces.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    for (auto &c : text) {
        if (c == '\0')
            c = ' ';
    }
    constexpr std::size_t most = 120;
    if (text.size() > most)
        text = text.substr(0, most) + "…";
    return text;
}

} // namespace

std::string describe_port_holder(std::uint16_t port) {
    try {
        const auto inode = listening_inode(port);
        if (!inode)
            return "another program";
        const auto wanted = "socket:[" + *inode + "]";
        std::error_code ec;
        for (const auto &process : fs::directory_iterator("/proc", ec)) {
            const auto pid = process.path().filename().string();
            // Only the all-digit entries in /proc are processes.
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code fd_ec;
            // The descriptors of another user's process usually cannot be listed. The error then
            // goes to fd_ec and the iterator equals the end, so that process is passed over.
            for (const auto &fd : fs::directory_iterator(process.path() / "fd", fd_ec)) {
                std::error_code link_ec;
                if (fs::read_symlink(fd.path(), link_ec).string() != wanted)
                    continue;
                std::string found = "process ";
                found.append(pid).append(" (").append(command_line_of(process.path())).append(")");
                return found;
            }
        }
    } catch (const std::exception &) {
        // Only a message hangs on this; a table in an unexpected form leaves it vague.
    }
    return "another program";
}

} // namespace zev::server
