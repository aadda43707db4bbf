/*
 * Stores outgoing mail in memory and appends it to a log file, both through mailbox::send. The
 * list and the log writes share one mutex, and mail_to_json gives the form used for a log line.
 */
#include "standins/mailbox.h"

#include "http/response.h"

#include <fcntl.h>
#include <unistd.h>

namespace zev::server::standins {

boost::json::object mail_to_json(const mail &message) {
    boost::json::array links;
    for (const auto &link : message.links)
        links.emplace_back(link);
    return boost::json::object{{"id", message.id},           {"to", message.to},
                               {"subject", message.subject}, {"text", message.text},
                               {"links", std::move(links)},  {"sent_at", iso_time(message.sent_at_ms)}};
}

void mailbox::send(mail message) {
    // Serialized before the lock to hold it briefly, and before the message is moved into the
    // list.
    const auto line = boost::json::serialize(mail_to_json(message)) + "\n";
    std::lock_guard lock(mutex_);
    if (!log_path_.empty()) {
        const int fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // A log that cannot be opened does not stop the mail from being kept in memory.
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    mails_.push_back(std::move(message));
}

std::vector<mail> mailbox::list(std::string_view to) const {
    std::lock_guard lock(mutex_);
    std::vector<mail> out;
    for (auto it = mails_.rbegin(); it != mails_.rend(); ++it) {
        if (to.empty() || it->to == to)
            out.push_back(*it);
    }
    return out;
}

void mailbox::clear() {
    std::lock_guard lock(mutex_);
    // Empties the list only; lines already in the log file stay.
    mails_.clear();
}

} // namespace zev::server::standins
