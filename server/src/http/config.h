#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zev::server {

// Size and time limits of the HTTP listener.
struct http_limits {
    std::size_t max_header_bytes = 16 * 1024;
    std::size_t max_json_body_bytes = 1024 * 1024;
    std::size_t max_raw_body_bytes = 26'214'400;
    std::chrono::seconds header_timeout{30};
    std::chrono::seconds body_timeout{120};
    std::chrono::seconds idle_timeout{60};
};

// A desktop package on offer: a file name inside <data_dir>/static/updates, its signature beside
// it as "<file>.minisig".
struct desktop_release {
    std::string package;
    std::string version;
    std::string notes;
    std::string target = "linux";
    std::string arch = "x86_64";
};

// How the Android update feed answers while a test switches it: as it should, with a manifest
// missing its checksum, or with a server error.
enum class android_manifest_mode { ok, no_sha256, error_500 };

// How the mail relay behind order outreach answers while a test switches it: it sends, it is
// not configured, or it fails.
enum class mail_relay_mode { ok, not_configured, fail };

// Settings that the running service may change (through the test controls) without a restart.
struct runtime_settings {
    std::optional<desktop_release> desktop_update;
    // The version of the uploaded Android package; unset: the Android feed offers nothing.
    std::optional<std::string> android_version;
    std::string android_notes;
    android_manifest_mode android_manifest = android_manifest_mode::ok;
    std::optional<std::string> min_client_version;
    std::optional<std::string> update_url; // absolute; defaults to public_base_url + "/loading/update"
    bool open_registration = true;
    bool rate_limits = true;
    std::vector<std::string> invite_codes;
    bool require_email_verification = false;
    bool email_sent = true;                // false: registration says the verification mail failed
    bool invites_signup_path_only = false; // answer invites with signup_path alone, as older services did
    bool presign_available = true;         // false: presign answers 404 PRESIGN_NOT_AVAILABLE
    std::int64_t signed_url_ttl_s = 600;   // lifetime of signed blob and storage URLs
    // Payments: test payments and test receipts are allowed.
    bool payments_test_mode = true;
    // One-shot failures of the fake bank: the next payment it is asked to create, and the next
    // credentials it is asked to check (bank or cash register).
    bool fail_next_payment_create = false;
    bool fail_next_credentials_check = false;
    // How the mail relay of order outreach answers.
    mail_relay_mode mail_relay = mail_relay_mode::ok;
    // Integration managers that seeded test users add to those of the settings file.
    std::vector<std::string> seeded_integration_managers;
    bool docs_asset_id_only = false;       // page uploads answer with asset_id alone, without url
};

struct server_config {
    std::string listen_address = "127.0.0.1";
    std::uint16_t port = 8787;
    std::uint16_t tls_port = 8788; // the main port + 1 unless set; 0 with a main port of 0
    // Both empty: a self-signed pair made at first start under data_dir.
    std::filesystem::path tls_certificate_file;
    std::filesystem::path tls_key_file;
    std::filesystem::path data_dir;
    // The minisign public key file that published desktop packages must be signed with; without
    // it no desktop update is offered.
    std::filesystem::path update_key_file;
    std::filesystem::path web_root;
    bool test_mode = false;
    // Empty: "http://127.0.0.1:<bound port>", filled in once the listener is bound.
    std::string public_base_url;
    // Empty: "https://127.0.0.1:<bound TLS port>", the target of presigned uploads.
    std::string storage_base_url;
    std::vector<std::string> allowed_origins = {
        "zev://desktop.localhost", "http://localhost:5173", "http://127.0.0.1:5173",
        "http://localhost:4173",   "http://127.0.0.1:4173",
    };
    std::vector<std::string> admin_usernames;
    // The emergency administrator credential, read from the file the admin_secret_file setting
    // names, else from QUEN_ADMIN_SECRET in the environment. Empty: emergency access is off.
    // Never logged, never sent.
    std::string admin_secret;
    std::vector<std::string> inviter_usernames;
    std::vector<std::string> integration_manager_usernames;
    // The address of the bank's public key for its webhooks, offered as the default of the
    // bank form; stored with the credentials, never fetched. Empty: the fake bank's own.
    std::string webhook_public_key_url;
    // The client id each provider of the fake OAuth stand-in accepts, as the web build sends it.
    std::map<std::string, std::string, std::less<>> oauth_client_ids = {
        {"google", "zev-local-google"},
        {"yandex", "zev-local-yandex"},
    };
    runtime_settings settings;
    http_limits limits;
    // Threads of the io_context; handlers run on all of them.
    unsigned threads = 1;
    // Open HTTP and WebSocket connections; one more is answered 503 and closed. Unset: 4096, or
    // fewer when the process may not open that many descriptors.
    std::optional<std::size_t> max_connections;
    std::chrono::seconds token_lifetime{std::chrono::hours(24 * 30)};
    bool log_requests = true;
};

// Result of reading the command line: a config, or a message for the user and an exit code.
struct parsed_args {
    std::optional<server_config> config;
    std::string message;
    int exit_code = 0;
};

// What /health and --version report: run.sh reuses a service on its port only when it is this
// build. Made by the build from the source it was built from.
extern const char *const service_version;

[[nodiscard]] parsed_args parse_args(int argc, char **argv);
[[nodiscard]] std::filesystem::path default_data_dir();
// Reads a JSON settings file over the config; returns an error text on failure.
[[nodiscard]] std::optional<std::string> apply_settings_file(server_config &config,
                                                             const std::filesystem::path &file);

} // namespace zev::server
