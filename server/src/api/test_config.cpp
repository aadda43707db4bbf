// The test controls that change how the service behaves: its settings (one switch per key, as
// the contract lists them) and injected REST faults.
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"

#include <functional>

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

// Writes one key's value into the settings; false when the value has the wrong type.
using setting_writer = std::function<bool(const value &, runtime_settings &)>;

// Takes a pointer to a member, so one function serves every on/off key. Only JSON true and false
// are accepted; 1 or "true" is refused. The writer changes the settings object it is handed, which
// in config is a copy.
setting_writer switch_of(bool runtime_settings::*field) {
    return [field](const value &v, runtime_settings &s) {
        if (!v.is_bool())
            return false;
        s.*field = v.as_bool();
        return true;
    };
}

// null clears the setting, which differs from an empty string: that one is stored as a value.
// Other types are refused.
setting_writer optional_text_of(std::optional<std::string> runtime_settings::*field) {
    return [field](const value &v, runtime_settings &s) {
        if (v.is_null())
            (s.*field).reset();
        else if (v.is_string())
            s.*field = std::string(v.as_string());
        else
            return false;
        return true;
    };
}

// Accepts whole seconds from 1 up to a day, both ends included, so 0 and 86,401 are refused. A
// number written as 60.0 parses as a double and is refused as well.
setting_writer seconds_of(std::int64_t runtime_settings::*field) {
    return [field](const value &v, runtime_settings &s) {
        if (!v.is_int64() || v.as_int64() < 1 || v.as_int64() > 86'400)
            return false;
        s.*field = v.as_int64();
        return true;
    };
}

setting_writer android_manifest_of() {
    return [](const value &v, runtime_settings &s) {
        static const std::map<std::string_view, android_manifest_mode> modes{
            {"ok", android_manifest_mode::ok},
            {"no_sha256", android_manifest_mode::no_sha256},
            {"error_500", android_manifest_mode::error_500},
        };
        // A value that is not a string is mapped to end(), so a wrong type and an unknown mode
        // name share one refusal. The map's string_view keys point at literals and stay valid as
        // long as the static map.
        const auto mode = v.is_string() ? modes.find(v.as_string()) : modes.end();
        if (mode == modes.end())
            return false;
        s.android_manifest = mode->second;
        return true;
    };
}

// Works like android_manifest_of with its own set of names: matching is exact and case-sensitive,
// and the setting is written only after a name is found.
setting_writer mail_relay_of() {
    return [](const value &v, runtime_settings &s) {
        static const std::map<std::string_view, mail_relay_mode> modes{
            {"ok", mail_relay_mode::ok},
            {"not_configured", mail_relay_mode::not_configured},
            {"fail", mail_relay_mode::fail},
        };
        const auto mode = v.is_string() ? modes.find(v.as_string()) : modes.end();
        if (mode == modes.end())
            return false;
        s.mail_relay = mode->second;
        return true;
    };
}

// The keys of POST /__test/config. An area that adds a setting the tests switch adds its line.
const std::map<std::string, setting_writer, std::less<>> &config_keys() {
    // Built once, on first use, and shared by later requests. The transparent std::less<> lets
    // config look a key up by string_view without creating a string.
    static const std::map<std::string, setting_writer, std::less<>> keys{
        {"open_registration", switch_of(&runtime_settings::open_registration)},
        {"require_email_verification", switch_of(&runtime_settings::require_email_verification)},
        {"email_sent", switch_of(&runtime_settings::email_sent)},
        {"invites_signup_path_only", switch_of(&runtime_settings::invites_signup_path_only)},
        {"rate_limits", switch_of(&runtime_settings::rate_limits)},
        {"signed_url_ttl_s", seconds_of(&runtime_settings::signed_url_ttl_s)},
        {"min_client_version", optional_text_of(&runtime_settings::min_client_version)},
        {"update_url", optional_text_of(&runtime_settings::update_url)},
        {"android_manifest", android_manifest_of()},
        {"payments_test_mode", switch_of(&runtime_settings::payments_test_mode)},
        {"mail_relay", mail_relay_of()},
        {"docs_asset_id_only", switch_of(&runtime_settings::docs_asset_id_only)},
    };
    return keys;
}

net::awaitable<response> config(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    // Every key is checked before any is applied: a refused request changes nothing.
    runtime_settings next = ctx.app.settings();
    // Writers change only `next`, so a bad key halfway through leaves the live settings alone. An
    // empty object passes and changes nothing.
    for (const auto &[key, val] : body) {
        const auto writer = config_keys().find(std::string_view(key));
        // An unknown key and a known key with a bad value get different answers, and both name the
        // key.
        if (writer == config_keys().end())
            co_return unknown_key(key);
        if (!writer->second(val, next))
            co_return invalid_input(key);
    }
    // The checked copy replaces the settings in one step, so a reader does not meet a half-applied
    // request.
    ctx.app.update_settings([&](runtime_settings &s) { s = next; });
    co_return ok_response();
}

// Expects force_version_code to be present, as add_fault has checked; the pointer is used without
// a null test. Returns the refusal, or nothing once the block is in force.
std::optional<response> force_version(request_context &ctx, const object &body) {
    if (auto refused = refuse_unknown_keys(body, {"force_version_code", "min_version"}))
        return refused;
    const auto *code = body.if_contains("force_version_code");
    // Only these three codes are accepted, spelled exactly so; any other string is refused like a
    // wrong type.
    if (!code->is_string() ||
        (code->as_string() != "CLIENT_VERSION_REQUIRED" && code->as_string() != "CLIENT_VERSION_INVALID" &&
         code->as_string() != "CLIENT_VERSION_TOO_LOW"))
        return invalid_input("force_version_code");
    forced_version_block block{std::string(code->as_string()), std::nullopt};
    // Leaving min_version out is fine and keeps it unset, but an explicit null is refused because
    // it is not a string.
    if (const auto *min = body.if_contains("min_version")) {
        if (!min->is_string())
            return invalid_input("min_version");
        block.min_version = std::string(min->as_string());
    }
    // Comes after both checks, so a refused request leaves the earlier block as it was.
    ctx.app.faults.force_version(std::move(block));
    return std::nullopt;
}

// An optional whole number in [low, high]; false when present and anything else.
bool read_int(const object &body, std::string_view key, std::int64_t low, std::int64_t high,
              std::optional<std::int64_t> &out) {
    // An absent key succeeds and leaves `out` untouched. An explicit null counts as present and
    // fails.
    const auto *v = body.if_contains(key);
    if (!v)
        return true;
    if (!v->is_int64() || v->as_int64() < low || v->as_int64() > high)
        return false;
    out = v->as_int64();
    return true;
}

// Follows the same convention as read_int: an absent key keeps whatever `out` already held, here
// the default of the fault's own field.
bool read_flag(const object &body, std::string_view key, bool &out) {
    const auto *v = body.if_contains(key);
    if (!v)
        return true;
    if (!v->is_bool())
        return false;
    out = v->as_bool();
    return true;
}

// Turns a request body into a fault or the refusal to send back. It registers nothing, so
// add_fault adds only a fault that passed every check.
std::variant<fault, response> read_fault(const object &body) {
    // A misspelt key is refused rather than ignored, so a test does not run with a fault that
    // lacks the effect it asked for.
    if (auto refused = refuse_unknown_keys(
            body, {"method", "path_prefix", "status", "body", "delay_ms", "hang", "drop", "times"}))
        return std::move(*refused);
    fault f;
    const auto *prefix = body.if_contains("path_prefix");
    // path_prefix is the one required key. The emptiness test must stay ahead of front(), which is
    // undefined on an empty string.
    if (!prefix || !prefix->is_string() || prefix->as_string().empty() || prefix->as_string().front() != '/')
        return invalid_input("path_prefix");
    f.path_prefix = std::string(prefix->as_string());
    if (const auto *method = body.if_contains("method")) {
        if (!method->is_string())
            return invalid_input("method");
        std::string upper(method->as_string());
        // Lets a test write "post" for "POST". The cast to unsigned char is needed because toupper
        // is undefined for negative values.
        for (auto &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        f.method = upper;
    }
    // Read into optionals first so that an absent key leaves the fault's own default in place.
    std::optional<std::int64_t> status, delay, times;
    if (!read_int(body, "status", 200, 599, status))
        return invalid_input("status");
    if (!read_int(body, "delay_ms", 0, 600'000, delay))
        return invalid_input("delay_ms");
    if (!read_int(body, "times", 1, 1'000'000, times))
        return invalid_input("times");
    if (!read_flag(body, "hang", f.hang))
        return invalid_input("hang");
    if (!read_flag(body, "drop", f.drop))
        return invalid_input("drop");
    // The ranges checked above (at most 599 here, at most 1,000,000 for `times`) make the
    // narrowing casts lossless.
    if (status)
        f.status = static_cast<unsigned>(*status);
    if (delay)
        f.delay = std::chrono::milliseconds(*delay);
    if (times)
        f.times = static_cast<int>(*times);
    // A JSON value is sent as its text, a text as it is (to test unparsable answers).
    if (const auto *text = body.if_contains("body"))
        f.body = text->is_string() ? std::string(text->as_string()) : boost::json::serialize(*text);
    // A fault must do something: set a status, hang, drop or delay. A body alone, or a delay_ms of
    // 0 with nothing else, is refused under the name "status".
    if (!f.status && !f.hang && !f.drop && f.delay.count() == 0)
        return invalid_input("status");
    return f;
}

net::awaitable<response> add_fault(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    // This key selects the other kind of fault. The two cannot be mixed, because force_version
    // refuses keys such as path_prefix.
    if (body.contains("force_version_code")) {
        if (auto refused = force_version(ctx, body))
            co_return std::move(*refused);
        co_return ok_response();
    }
    auto parsed = read_fault(body);
    if (auto *failure = std::get_if<response>(&parsed))
        co_return std::move(*failure);
    ctx.app.faults.add(std::move(std::get<fault>(parsed)));
    co_return ok_response();
}

net::awaitable<response> clear_faults(request_context &ctx) {
    ctx.app.faults.clear();
    co_return ok_response();
}

} // namespace

// Presigned uploads on or off (off: presign answers 404 PRESIGN_NOT_AVAILABLE).
net::awaitable<response> presign_switch(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"available"}))
        co_return std::move(*refused);
    const auto *available = body.if_contains("available");
    // Unlike the keys of config, `available` must be given: a missing value is refused just like
    // one that is not a boolean.
    if (!available || !available->is_bool())
        co_return invalid_input("available");
    const bool on = available->as_bool();
    // Changes this one field in place and leaves the other settings as they are.
    ctx.app.update_settings([&](runtime_settings &s) { s.presign_available = on; });
    co_return ok_response();
}

// All four routes carry the test_mode access level. Adding and clearing faults share one path and
// differ only by method.
void add_test_config_routes(app_context &app) {
    app.routes.add(http::verb::post, "/__test/presign", access::test_mode, presign_switch);
    app.routes.add(http::verb::post, "/__test/config", access::test_mode, config);
    app.routes.add(http::verb::post, "/__test/faults", access::test_mode, add_fault);
    app.routes.add(http::verb::delete_, "/__test/faults", access::test_mode, clear_faults);
}

} // namespace zev::server::api
