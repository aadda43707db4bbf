/*
 * Builds the service's shared state from its configuration and serves request handlers the clock,
 * settings, tokens, password work and role checks. Construction prepares the data directory, loads
 * the keys and migrates the database before the object is usable. issue_token stamps a user's id
 * and token version into a token, and user_of_token verifies it and checks both against the
 * database. One adjustable clock feeds token times and rate limits, and one mutex guards the
 * changeable settings.
 */
#include "app/app_context.h"

#include "auth/keys.h"
#include "auth/password.h"
#include "store/data_dir.h"
#include "store/migrations.h"

#include <algorithm>

namespace zev::server {
namespace {

// Prepares the directory as a side effect: `db` is the first member built that needs it, and the
// key files loaded later sit in the same place.
std::filesystem::path database_file(const server_config &config) {
    store::prepare_data_dir(config.data_dir);
    return config.data_dir / "zev.sqlite3";
}

std::vector<unsigned char> token_key(const server_config &config) {
    return auth::load_or_create_key(config.data_dir / "jwt.key", 32);
}

std::vector<unsigned char> signing_key(const server_config &config) {
    return auth::load_or_create_key(config.data_dir / "signing.key", 32);
}

std::vector<unsigned char> secrets_key(const server_config &config) {
    return auth::load_or_create_key(config.data_dir / "secrets.key", 32);
}

std::string mail_log_file(const server_config &config) {
    return (config.data_dir / "mail.log").string();
}

} // namespace

// Members are built in declaration order, so `config` is filled first and the other initialisers
// read the member, not the moved-from `cfg`. Declaring `tokens` above `db` would load its key
// before the directory is prepared.
app_context::app_context(server_config cfg, net::any_io_executor executor)
    : config(std::move(cfg)), io(std::move(executor)), db(database_file(config)), tokens(token_key(config)),
      mail(mail_log_file(config)), blob_files(config.data_dir / "blobs"), url_signer(signing_key(config)),
      secrets(secrets_key(config)), settings_(config.settings), initial_settings_(config.settings),
      bound_port_(config.port), bound_tls_port_(config.tls_port) {
    store::migrate(db);
}

// `hash_pool` is declared before `db` and so would be destroyed after it; joining here means no
// hash task is still running while the other members go away.
app_context::~app_context() {
    hash_pool.stop();
    hash_pool.join();
}

std::int64_t app_context::now_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
           clock_offset_ms_.load();
}

runtime_settings app_context::settings() const {
    std::lock_guard lock(settings_mutex_);
    return settings_;
}

// `change` runs with the mutex held, so it must not call settings() or another method that takes
// the same lock: std::mutex is not recursive.
void app_context::update_settings(const std::function<void(runtime_settings &)> &change) {
    std::lock_guard lock(settings_mutex_);
    change(settings_);
}

void app_context::reset_settings() {
    std::lock_guard lock(settings_mutex_);
    settings_ = initial_settings_;
}

std::optional<std::string> app_context::min_client_version() const {
    std::lock_guard lock(settings_mutex_);
    return settings_.min_client_version;
}

std::string app_context::public_base_url() const {
    if (!config.public_base_url.empty())
        return config.public_base_url;
    return "http://127.0.0.1:" + std::to_string(bound_port_.load());
}

void app_context::set_bound_port(std::uint16_t port) {
    bound_port_ = port;
}

std::string app_context::storage_base_url() const {
    if (!config.storage_base_url.empty())
        return config.storage_base_url;
    return "https://127.0.0.1:" + std::to_string(bound_tls_port_.load());
}

void app_context::set_bound_tls_port(std::uint16_t port) {
    bound_tls_port_ = port;
}

std::string app_context::update_url() const {
    // Works on a copy, so the lock is released before the string is used. An empty string counts
    // as unset.
    auto chosen = settings().update_url;
    if (chosen && !chosen->empty())
        return *chosen;
    return public_base_url() + "/loading/update";
}

std::string app_context::issue_token(const store::user_record &user) {
    auth::token_claims claims;
    claims.sub = user.id;
    claims.iat = now_s();
    // With iat 1000 and a lifetime count of 3600, exp is 4600, and verify refuses the token from
    // second 4600 on.
    claims.exp = claims.iat + config.token_lifetime.count();
    claims.tv = user.token_version;
    claims.jti = auth::random_uuid_v4();
    return tokens.sign(claims);
}

std::optional<store::user_record> app_context::user_of_token(std::string_view token) {
    const auto verified = tokens.verify(token, now_s());
    if (!verified.claims)
        return std::nullopt;
    auto user =
        db.read([&](store::connection &c) { return store::find_user_by_id(c, verified.claims->sub); });
    // Raising a user's stored token_version invalidates the tokens issued before, as their `tv` no
    // longer matches.
    if (!user || user->deleted || user->is_bot || user->token_version != verified.claims->tv)
        return std::nullopt;
    return user;
}

// The password is held by reference across the suspension, so the caller must keep the string
// alive until the awaitable finishes.
net::awaitable<std::optional<std::string>> app_context::hash_password(const std::string &password) {
    // The task refers to the caller's frame, which outlives it: GCC 12 mishandles coroutine
    // lambdas that own captured strings.
    co_return co_await net::co_spawn(
        hash_pool,
        [&]() -> net::awaitable<std::optional<std::string>> { co_return auth::hash_password(password); },
        net::use_awaitable);
}

net::awaitable<bool> app_context::verify_password(const std::string &hash, const std::string &password) {
    co_return co_await net::co_spawn(
        hash_pool, [&]() -> net::awaitable<bool> { co_return auth::verify_password(hash, password); },
        net::use_awaitable);
}

bool app_context::within_rate_limit(const std::string &key, int limit, std::chrono::milliseconds window) {
    // While limits are off the limiter is not called, so those requests leave no hits behind.
    return !settings().rate_limits || limiter.hit(key, limit, window, now_ms());
}

bool app_context::is_administrator(const store::user_record &user) const {
    const auto &listed = config.admin_usernames;
    return user.is_admin || std::find(listed.begin(), listed.end(), user.username) != listed.end();
}

bool app_context::is_integration_manager(const store::user_record &user) const {
    const auto &listed = config.integration_manager_usernames;
    if (std::find(listed.begin(), listed.end(), user.username) != listed.end())
        return true;
    // The configured list is fixed after start-up and needs no lock; the seeded names can change,
    // so they are searched under it.
    std::lock_guard lock(settings_mutex_);
    const auto &seeded = settings_.seeded_integration_managers;
    return std::find(seeded.begin(), seeded.end(), user.username) != seeded.end();
}

} // namespace zev::server
