#pragma once

#include <boost/json.hpp>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace zev::server::standins {

// What the stand-ins of outside services did (payments settled, webhooks delivered), kept in
// memory for GET /__test/log?kind=… and emptied by the test reset. At most `max_entries` per
// kind; the oldest go first, so a service left running does not grow without end.
class event_journal {
  public:
    static constexpr std::size_t max_entries = 1000;

    void record(std::string_view kind, boost::json::object entry);
    [[nodiscard]] boost::json::array entries(std::string_view kind) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::map<std::string, boost::json::array, std::less<>> entries_;
};

} // namespace zev::server::standins
