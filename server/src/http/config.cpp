/*
 * Turns the command line, the environment and an optional JSON settings file into one
 * server_config. parse_args starts from defaults, reads the options, derives the TLS port, takes
 * the admin secret from the environment and only then applies the settings file, so the file wins
 * where both set a value. The small readers above it return an error text, or nullopt on success,
 * and apply_settings_file puts the setting's name in front. The first error ends the reading, and
 * no config is returned.
 */
#include "http/config.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#ifndef ZEV_DEFAULT_WEB_ROOT
// Used when the build defines no path of its own; being relative, it depends on the directory the
// service is started from.
#define ZEV_DEFAULT_WEB_ROOT "web/dist"
#endif

namespace zev::server {
namespace {

// Printed alone for --help with exit code 0, and after the message for an unknown option with exit
// code 2. The defaults named here are plain text, so a change to a default in the code needs the
// same change here.
constexpr std::string_view usage_text =
    "usage: zev-server [--port PORT] [--tls-port PORT] [--tls-cert FILE --tls-key FILE] [--data DIR] [--web DIR]\n"
    "                  [--settings FILE] [--test-mode] [--threads N] [--max-connections N]\n"
    "  --port PORT          main listener on 127.0.0.1 (default 8787; 0 picks a free port)\n"
    "  --tls-port PORT      TLS listener for storage and updates (default the main port + 1; 0 picks a free port)\n"
    "  --tls-cert FILE      its PEM certificate, with --tls-key FILE its key (default a self-signed pair made\n"
    "                       at first start in the data directory)\n"
    "  --data DIR           database and keys (default $XDG_DATA_HOME/zev-server)\n"
    "  --web DIR            the built web application to serve (default the repository's web/dist)\n"
    "  --settings FILE      JSON settings (min_client_version, update_url, open_registration, ...)\n"
    "  --test-mode          enable the /__test/ controls and relax rate limits\n"
    "  --threads N          I/O threads (default: one per core)\n"
    "  --max-connections N  open connections per listener at most (default 4096, or what the descriptor\n"
    "                       limit allows)\n"
    "  --quiet              no access log\n"
    "  --version            print the service's version and exit\n";

    // Accepts a whole decimal number from 1 to most. from_chars stops at the first character that
    // is not a digit, so "8x" leaves end short of the text and is refused; a sign, an empty text
    // and an overflow are refused too.
    std::optional<unsigned>
    parse_count(std::string_view text, unsigned most) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > most)
        return std::nullopt;
    return value;
}

// Unlike parse_count this lets 0 through, which asks for a free port. The value is read as
// unsigned and checked before the cast, since 65536 narrowed to 16 bits would become 0.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Collects into a separate list first, so a wrong item leaves out untouched. On success the list
// replaces the old one: giving allowed_origins drops the built-in origins instead of adding to
// them.
std::optional<std::string> read_string_list(const boost::json::value &value, std::vector<std::string> &out) {
    if (!value.is_array())
        return "expected a list of texts";
    std::vector<std::string> items;
    for (const auto &item : value.as_array()) {
        if (!item.is_string())
            return "expected a list of texts";
        items.emplace_back(item.as_string());
    }
    out = std::move(items);
    return std::nullopt;
}

// Replaces the whole map as read_string_list does its list: oauth_client_ids with only "google"
// leaves no entry for "yandex".
std::optional<std::string> read_text_map(const boost::json::value &value,
                                         std::map<std::string, std::string, std::less<>> &out) {
    if (!value.is_object())
        return "expected an object of texts";
    std::map<std::string, std::string, std::less<>> items;
    for (const auto &[key, item] : value.as_object()) {
        if (!item.is_string())
            return "expected an object of texts";
        items.emplace(std::string(key), std::string(item.as_string()));
    }
    out = std::move(items);
    return std::nullopt;
}

std::optional<std::string> read_bool(const boost::json::value &value, bool &out) {
    if (!value.is_bool())
        return "expected true or false";
    out = value.as_bool();
    return std::nullopt;
}

// null clears the setting, which differs from leaving the key out, as that keeps the earlier
// value. An empty text is stored as given.
std::optional<std::string> optional_text(const boost::json::value &value, std::optional<std::string> &out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!value.is_string())
        return "expected a text or null";
    out = std::string(value.as_string());
    return std::nullopt;
}

// The credential without the line break an editor leaves at the end of the file.
std::string trimmed_secret(std::string text) {
    // The tail is cut first, then the front: " ab \n" becomes " ab", then "ab". For text that is
    // all blanks, find_last_not_of gives npos and the erase from 0 empties it; the second search
    // then finds nothing and removes nothing.
    const auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    const auto start = text.find_first_not_of(" \t\r\n");
    text.erase(0, start == std::string::npos ? text.size() : start);
    return text;
}

// The setting holds a path, and the file's trimmed content becomes the value. A file with only
// blanks is an error, so a mistaken file stops the start instead of silently leaving the
// credential empty.
std::optional<std::string> read_secret_file(const boost::json::value &value, std::string &out) {
    if (!value.is_string())
        return "expected a text";
    std::ifstream in(std::filesystem::path(std::string(value.as_string())), std::ios::binary);
    if (!in)
        return "cannot read the file";
    std::stringstream text;
    text << in.rdbuf();
    out = trimmed_secret(std::move(text).str());
    if (out.empty())
        return "the file is empty";
    return std::nullopt;
}

} // namespace

// A variable that is set but empty counts as unset, so the search moves on to the next choice. The
// last one is relative to the working directory.
std::filesystem::path default_data_dir() {
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "zev-server";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "zev-server";
    return std::filesystem::path("standin-data");
}

// Settings are written to config one by one in the order of the file, so an error leaves the
// earlier ones applied. A caller must drop the config on failure, as parse_args does.
std::optional<std::string> apply_settings_file(server_config &config, const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "cannot read settings file " + file.string();
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    auto parsed = boost::json::parse(text.str(), ec);
    if (ec || !parsed.is_object())
        return "settings file is not a JSON object";
    for (const auto &[key, value] : parsed.as_object()) {
        std::optional<std::string> error;
        if (key == "min_client_version")
            error = optional_text(value, config.settings.min_client_version);
        else if (key == "update_url")
            error = optional_text(value, config.settings.update_url);
        else if (key == "android_version")
            error = optional_text(value, config.settings.android_version);
        else if (key == "android_notes") {
            if (!value.is_string())
                error = "expected a text";
            else
                config.settings.android_notes = std::string(value.as_string());
        } else if (key == "open_registration")
            error = read_bool(value, config.settings.open_registration);
        else if (key == "require_email_verification")
            error = read_bool(value, config.settings.require_email_verification);
        else if (key == "invite_codes")
            error = read_string_list(value, config.settings.invite_codes);
        else if (key == "public_base_url") {
            // Stored as written. app_context::update_url appends "/loading/update" directly, so a
            // value ending in a slash would give two in a row.
            if (!value.is_string())
                error = "expected a text";
            else
                config.public_base_url = std::string(value.as_string());
        } else if (key == "storage_base_url") {
            if (!value.is_string())
                error = "expected a text";
            else
                config.storage_base_url = std::string(value.as_string());
        } else if (key == "allowed_origins")
            error = read_string_list(value, config.allowed_origins);
        else if (key == "update_key_file") {
            // Only the path is kept and the file is not opened here, unlike admin_secret_file,
            // whose content is read at once.
            if (!value.is_string())
                error = "expected a text";
            else
                config.update_key_file = std::string(value.as_string());
        } else if (key == "admin_secret_file")
            error = read_secret_file(value, config.admin_secret);
        else if (key == "admin_usernames")
            error = read_string_list(value, config.admin_usernames);
        else if (key == "inviter_usernames")
            error = read_string_list(value, config.inviter_usernames);
        else if (key == "integration_manager_usernames")
            error = read_string_list(value, config.integration_manager_usernames);
        else if (key == "webhook_public_key_url") {
            if (!value.is_string())
                error = "expected a text";
            else
                config.webhook_public_key_url = std::string(value.as_string());
        } else if (key == "payments_test_mode")
            error = read_bool(value, config.settings.payments_test_mode);
        else if (key == "oauth_client_ids")
            error = read_text_map(value, config.oauth_client_ids);
        // Settings of other areas are read by their owners; unknown keys are not an error.
        if (error)
            return "setting " + std::string(key) + ": " + *error;
    }
    return std::nullopt;
}

parsed_args parse_args(int argc, char **argv) {
    server_config config;
    config.data_dir = default_data_dir();
    // hardware_concurrency may return 0 when the count is unknown; max keeps at least one thread.
    config.threads = std::max(1u, std::thread::hardware_concurrency());
    config.web_root = ZEV_DEFAULT_WEB_ROOT;
    // Both are held back until the loop ends, so the order of options does not matter. An unset
    // tls_port also tells "not given" apart from a given 0.
    std::optional<std::filesystem::path> settings_file;
    std::optional<std::uint16_t> tls_port;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advances i past the value, so the loop does not read it as an option; call it once per
        // option. With "--port 9000", i moves to 9000 and the loop's own step then goes to the
        // next option.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h")
            return {std::nullopt, std::string(usage_text), 0};
        if (arg == "--version")
            return {std::nullopt, std::string(service_version) + "\n", 0};
        if (arg == "--quiet") {
            config.log_requests = false;
            continue;
        }
        if (arg == "--test-mode") {
            config.test_mode = true;
            continue;
        }
        // Names are checked before a value is asked for, so an unknown last option is reported as
        // unknown. The final else below takes whatever is left as --settings: a new option with a
        // value needs both an entry here and its own branch.
        if (arg != "--port" && arg != "--tls-port" && arg != "--tls-cert" && arg != "--tls-key" &&
            arg != "--data" && arg != "--web" && arg != "--settings" && arg != "--threads" &&
            arg != "--max-connections")
            return {std::nullopt, "unknown option " + std::string(arg) + "\n" + std::string(usage_text), 2};
        auto given = value();
        if (!given || given->empty())
            return {std::nullopt, std::string(arg) + " needs a value\n", 2};
        if (arg == "--port") {
            auto port = parse_port(*given);
            if (!port)
                return {std::nullopt, "--port: not a port number\n", 2};
            config.port = *port;
        } else if (arg == "--tls-port") {
            tls_port = parse_port(*given);
            if (!tls_port)
                return {std::nullopt, "--tls-port: not a port number\n", 2};
        } else if (arg == "--tls-cert") {
            config.tls_certificate_file = std::filesystem::path(*given);
        } else if (arg == "--tls-key") {
            config.tls_key_file = std::filesystem::path(*given);
        } else if (arg == "--data") {
            config.data_dir = std::filesystem::path(*given);
        } else if (arg == "--threads") {
            auto threads = parse_count(*given, 256);
            if (!threads)
                return {std::nullopt, "--threads: a number from 1 to 256\n", 2};
            config.threads = *threads;
        } else if (arg == "--max-connections") {
            auto most = parse_count(*given, 1'000'000);
            if (!most)
                return {std::nullopt, "--max-connections: a number from 1 to 1000000\n", 2};
            config.max_connections = *most;
        } else if (arg == "--web") {
            config.web_root = std::filesystem::path(*given);
        } else {
            settings_file = std::filesystem::path(*given);
        }
    }
    // True when exactly one of the two is given; both or neither is accepted.
    if (config.tls_certificate_file.empty() != config.tls_key_file.empty())
        return {std::nullopt, "--tls-cert and --tls-key go together\n", 2};
    // Without --tls-port, 8787 gives 8788 and 0 stays 0, so both ports are picked freely. 65535 is
    // refused because adding 1 would wrap to 0 in 16 bits.
    if (tls_port)
        config.tls_port = *tls_port;
    else if (config.port == 65535)
        return {std::nullopt, "--port 65535 leaves no next port for TLS: give --tls-port\n", 2};
    else
        config.tls_port = config.port == 0 ? 0 : static_cast<std::uint16_t>(config.port + 1);
    // Set before the settings file is applied, so admin_secret_file replaces it.
    if (const char *secret = std::getenv("QUEN_ADMIN_SECRET"); secret)
        config.admin_secret = trimmed_secret(secret);
    if (settings_file) {
        if (auto error = apply_settings_file(config, *settings_file))
            return {std::nullopt, *error + "\n", 2};
    }
    // app_context copies these settings as its initial ones, so in test mode reset_settings also
    // returns to limits switched off.
    if (config.test_mode)
        config.settings.rate_limits = false;
    return {std::move(config), {}, 0};
}

} // namespace zev::server
