#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server {

// A failure that the test controls inject into REST answers.
struct fault {
    std::optional<std::string> method; // upper-case; any when absent
    std::string path_prefix;
    std::optional<unsigned> status;
    std::optional<std::string> body; // JSON text; {"error": "INTERNAL"} style default
    std::chrono::milliseconds delay{0};
    bool hang = false;
    bool drop = false;
    std::optional<int> times; // until cleared when absent
};

struct forced_version_block {
    std::string code;
    std::optional<std::string> min_version;
};

class fault_table {
  public:
    void add(fault f);
    void force_version(forced_version_block block);
    void clear();
    // The first fault whose method and prefix fit; counts down its remaining uses.
    [[nodiscard]] std::optional<fault> take(std::string_view method, std::string_view path);
    [[nodiscard]] std::optional<forced_version_block> forced_version() const;

  private:
    // Every request asks; nearly always nothing is set, and then no thread takes the lock.
    void note_armed() { armed_.store(!faults_.empty() || forced_.has_value(), std::memory_order_release); }

    mutable std::mutex mutex_;
    std::vector<fault> faults_;
    std::optional<forced_version_block> forced_;
    std::atomic<bool> armed_{false};
};

} // namespace zev::server
