#pragma once

#include "auth/failure_throttle.h"
#include "auth/jwt.h"
#include "auth/secret_box.h"
#include "blobs/blob_files.h"
#include "blobs/url_signing.h"
#include "http/config.h"
#include "http/faults.h"
#include "http/net.h"
#include "http/rate_limit.h"
#include "http/request_context.h"
#include "http/router.h"
#include "standins/event_journal.h"
#include "standins/fake_bank_ledger.h"
#include "standins/mailbox.h"
#include "store/database.h"
#include "store/pins.h"
#include "store/users.h"

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zev::server {

namespace realtime {
struct realtime_state;
}
class io_threads;

// The running service. Everything here is created once at start-up, before the listener
// accepts. Handlers run on all of the io_context's threads at once: members are either fixed
// after start-up, guarded by their own mutex, or (the database) hand out one connection per call.
struct app_context {
    app_context(server_config config, net::any_io_executor io);
    ~app_context();

    server_config config;
    net::any_io_executor io;
    // The I/O threads accepted connections are spread over; unset, they all run on `io`.
    io_threads *connection_threads = nullptr;
    // Argon2id takes tens of milliseconds; it runs here so the I/O threads keep answering.
    net::thread_pool hash_pool{2};

    store::database db;
    auth::token_signer tokens;
    router routes;
    fault_table faults;
    rate_limiter limiter;
    standins::mailbox mail;
    // Uploaded bytes under data_dir/blobs, and the signatures of blob and storage URLs.
    blobs::blob_files blob_files;
    blobs::url_signer url_signer;
    // Wrong vault PINs per user: five per 15 minutes.
    auth::failure_throttle pin_throttle{5, std::chrono::minutes(15)};
    // Wrong administrator credentials per address: five per minute.
    auth::failure_throttle admin_credential_throttle{5, std::chrono::minutes(1)};
    // GET /__test/log?kind=…: each area registers its recorder at start-up.
    std::map<std::string, std::function<boost::json::array()>, std::less<>> test_logs;
    // How pins find the vaults and messages other areas keep; each area fills its part.
    store::pin_lookups pin_lookups;
    // The WebSocket side's own state (hub, sessions); created by realtime::install.
    std::shared_ptr<realtime::realtime_state> realtime;
    // Integration secrets and webhook secrets at rest, under secrets.key.
    auth::secret_box secrets;
    // What the fake bank takes payments for; each area registers its kind at start-up.
    std::vector<standins::bank_payment_kind> bank_payment_kinds;
    // What the stand-ins of outside services did, for GET /__test/log.
    standins::event_journal journal;

    [[nodiscard]] std::int64_t now_ms() const;
    [[nodiscard]] std::int64_t now_s() const { return now_ms() / 1000; }
    void shift_clock(std::int64_t offset_ms) { clock_offset_ms_ = offset_ms; }

    [[nodiscard]] runtime_settings settings() const;
    void update_settings(const std::function<void(runtime_settings &)> &change);
    void reset_settings();
    // The one setting every request reads, without copying the rest.
    [[nodiscard]] std::optional<std::string> min_client_version() const;
    // Absolute address shown on the blocked screen; always on public_base_url unless set.
    [[nodiscard]] std::string update_url() const;
    [[nodiscard]] std::string public_base_url() const;
    void set_bound_port(std::uint16_t port);
    // Where presigned uploads go: the storage_base_url setting, else the TLS listener.
    [[nodiscard]] std::string storage_base_url() const;
    void set_bound_tls_port(std::uint16_t port);
    [[nodiscard]] std::uint16_t bound_tls_port() const { return bound_tls_port_; }

    [[nodiscard]] std::string issue_token(const store::user_record &user);
    // The user a bearer token speaks for: signature, expiry, an existing person who is not
    // deleted, and the token version it was issued for. Nothing when any of it fails.
    [[nodiscard]] std::optional<store::user_record> user_of_token(std::string_view token);
    [[nodiscard]] bool is_administrator(const store::user_record &user) const;
    // The platform's integration manager: listed in the settings (tests may add names).
    [[nodiscard]] bool is_integration_manager(const store::user_record &user) const;

    // Argon2id on the hash pool; the calling coroutine resumes on its own executor.
    [[nodiscard]] net::awaitable<std::optional<std::string>> hash_password(const std::string &password);
    [[nodiscard]] net::awaitable<bool> verify_password(const std::string &hash, const std::string &password);

    // Counts one hit of `key` and says whether it is within `limit` per `window`; always true
    // while rate limits are off (test mode turns them off unless a test turns them on).
    [[nodiscard]] bool within_rate_limit(const std::string &key, int limit, std::chrono::milliseconds window);

  private:
    std::atomic<std::int64_t> clock_offset_ms_{0};
    mutable std::mutex settings_mutex_;
    runtime_settings settings_;
    runtime_settings initial_settings_;
    std::atomic<std::uint16_t> bound_port_ = 0;
    std::atomic<std::uint16_t> bound_tls_port_ = 0;
};

} // namespace zev::server
