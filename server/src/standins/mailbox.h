#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::standins {

// One mail the service "sent". Nothing leaves the machine.
struct mail {
    std::string id;
    std::string to;
    std::string subject;
    std::string text;
    std::vector<std::string> links; // absolute URLs
    std::int64_t sent_at_ms = 0;
};

// The dev mailbox: every mail is kept in memory and appended to a JSON-lines log (0600), where
// a developer finds verification and reset links while running the service by hand.
class mailbox {
  public:
    explicit mailbox(std::string log_path) : log_path_(std::move(log_path)) {}
    void send(mail message);
    // Newest first; all when `to` is empty.
    [[nodiscard]] std::vector<mail> list(std::string_view to) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<mail> mails_;
    std::string log_path_;
};

// The record of GET /__fake/mail and GET /__test/log?kind=mail.
[[nodiscard]] boost::json::object mail_to_json(const mail &message);

} // namespace zev::server::standins
