// The desktop update feed: a manifest for the host's updater and the package it names. Only a
// package whose minisign signature holds for the configured key is offered, so a package that
// was replaced or signed by someone else never reaches a client through this feed.
#include "api/release_files.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "http/version_gate.h"
#include "standins/minisign_check.h"

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

namespace zev::server::api {
namespace {

// The whole text must match, so an empty string or one of 33 characters fails. The class lets "."
// and ".." through, which matters little here, as these values are compared with the release on
// offer and never become part of a path.
bool is_segment(const std::string &text) {
    static const std::regex pattern("^[A-Za-z0-9._-]{1,32}$");
    return std::regex_match(text, pattern);
}

// A package is a plain file name: no separators, no leading dot, so ".." cannot name one.
bool is_package_name(const std::string &text) {
    // The first character may not be a dot, which rules out ".."; "a..b" passes but, having no
    // separator, still names a file inside the directory. The class also leaves out quotes, spaces
    // and slashes, so callers put the name into a URL and a header without escaping.
    static const std::regex pattern("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$");
    return std::regex_match(text, pattern);
}

std::filesystem::path packages_dir(const app_context &app) {
    return app.config.data_dir / "static" / "updates";
}

// Returns the file's bytes, or nothing when it can't be opened or is longer than `limit`. An empty
// file gives an empty string, which callers must not confuse with a failed read.
std::optional<std::string> read_text(const std::filesystem::path &file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than allowed is asked for, so that a file that is too long shows itself: with
    // a limit of 4096, a count of 4097 is refused while 4096 is still a full, valid file. The
    // buffer takes its full size before the read, whatever the file's length.
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.gcount() > static_cast<std::streamsize>(limit))
        return std::nullopt;
    // A short read leaves the stream in a failed state, which is the normal case here; the count
    // alone says how much arrived.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The published package's signature text when it verifies with the configured key.
std::optional<std::string> verified_signature(const app_context &app, const desktop_release &release) {
    // Without a configured key file nothing can be verified, so nothing is offered. The name is
    // tested before it becomes part of a path.
    if (app.config.update_key_file.empty() || !is_package_name(release.package))
        return std::nullopt;
    // Key and signature are read afresh on each call and nothing is cached, so a file exchanged on
    // disk counts from the next request on.
    const auto key = read_text(app.config.update_key_file, 4096);
    const auto package = packages_dir(app) / release.package;
    // The signature lies beside the package with the suffix added to the full name: "app.zip" goes
    // with "app.zip.minisig".
    const auto signature = read_text(package.string() + ".minisig", 4096);
    if (!key || !signature || !standins::minisign_signature_holds(package, *signature, *key))
        return std::nullopt;
    return signature;
}

// Formats the app's clock as UTC: 0 seconds becomes 1970-01-01T00:00:00Z. That form takes 20
// characters and a terminator, which fits the buffer.
std::string iso_now(const app_context &app) {
    const std::time_t now = app.now_s();
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Malformed path values get a 400. Every reason for having nothing to offer, a signature that
// doesn't hold included, gives the same empty 204, so a client can't tell them apart.
net::awaitable<response> desktop_update(request_context &ctx) {
    const auto &target = ctx.params.at("target");
    const auto &arch = ctx.params.at("arch");
    const auto &current = ctx.params.at("current_version");
    if (!is_segment(target) || !is_segment(arch) || !is_segment(current))
        co_return error_response(http::status::bad_request, "INVALID_INPUT", "target, arch or version");
    // A copy, so that the version, package name and signature in the answer all belong to one
    // release even if the settings change meanwhile.
    const auto release = ctx.app.settings().desktop_update;
    // The 11 is Beast's notation for HTTP/1.1. No-store keeps a cache from repeating "no update"
    // after a release has been published.
    response none{http::status::no_content, 11};
    none.set(http::field::cache_control, "no-store");
    // The test for a release comes first because the others dereference it. A release equal to or
    // older than the client's version is not offered.
    if (!release || release->target != target || release->arch != arch ||
        compare_versions(release->version, current) <= 0)
        co_return none;
    // Left until last because it reads files and checks the package, work that is wasted when
    // target, arch or version already rule the release out.
    const auto signature = verified_signature(ctx.app, *release);
    if (!signature)
        co_return none;
    // `pub_date` is the time of this request, not of the publication. The URL points at the
    // loopback address and at the route served by package_file, so that path and the one
    // registered below must change together.
    co_return json_response(http::status::ok,
                            boost::json::object{
                                {"version", release->version},
                                {"notes", release->notes},
                                {"pub_date", iso_now(ctx.app)},
                                {"url", "https://127.0.0.1:" + std::to_string(ctx.app.bound_tls_port()) +
                                            "/updates/packages/" + release->package},
                                {"signature", *signature},
                            });
}

net::awaitable<response> package_file(request_context &ctx) {
    const auto &file = ctx.params.at("file");
    const auto release = ctx.app.settings().desktop_update;
    // Only the package on offer is served, never another file of the directory.
    if (!release || !is_package_name(file) || file != release->package)
        co_return error_response(http::status::not_found, "NOT_FOUND", "");
    // The whole package is held in memory, up to 256 MiB; a larger file is answered like a missing
    // one, with a 404.
    const auto bytes = read_text(packages_dir(ctx.app) / file, 256u * 1024 * 1024);
    if (!bytes)
        co_return error_response(http::status::not_found, "NOT_FOUND", "");
    response res{http::status::ok, ctx.req.version()};
    res.set(http::field::content_type, "application/octet-stream");
    res.set(http::field::content_disposition, "attachment; filename=\"" + file + "\"");
    res.set("X-Content-Type-Options", "nosniff");
    res.body() = *bytes;
    // Must follow the body, since it derives the Content-Length from it.
    res.prepare_payload();
    co_return res;
}

// The result is the name of the offending field, so an empty result means success: {"notes": 5}
// returns "notes". An absent key also succeeds and leaves `out` as it was; an explicit null counts
// as a wrong type.
std::optional<std::string> text_field(const boost::json::object &body, std::string_view key, std::string &out) {
    const auto *value = body.if_contains(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        return std::string(key);
    out = std::string(value->as_string());
    return std::nullopt;
}

// POST /__test/updates {desktop: {package, version, notes?, target?, arch?} | null, android?}: the
// package and its signature are already in <data_dir>/static/updates; the feed checks them on
// every ask.
net::awaitable<response> publish_for_tests(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    // Handled first: when the android part is refused, the desktop part isn't looked at.
    if (const auto *android = body.if_contains("android")) {
        if (auto refused = publish_android_for_tests(ctx.app, *android))
            co_return std::move(*refused);
    }
    // Absent and null differ: without the key the current release stays, while null withdraws it.
    const auto *desktop = body.if_contains("desktop");
    if (!desktop)
        co_return ok_response();
    if (desktop->is_null()) {
        ctx.app.update_settings([](runtime_settings &s) { s.desktop_update.reset(); });
        co_return ok_response();
    }
    if (!desktop->is_object())
        co_return error_response(http::status::bad_request, "INVALID_INPUT", "desktop");
    // Filled field by field through the pointers below and stored only after all checks, so a
    // refused request leaves the current desktop release untouched.
    desktop_release release;
    const auto &fields = desktop->as_object();
    for (auto [key, out] : {std::pair<std::string_view, std::string *>{"package", &release.package},
                            {"version", &release.version},
                            {"notes", &release.notes},
                            {"target", &release.target},
                            {"arch", &release.arch}}) {
        if (auto wrong = text_field(fields, key, *out))
            co_return error_response(http::status::bad_request, "INVALID_INPUT", *wrong);
    }
    // Fields absent from the body are checked too, with the values that desktop_release starts
    // with. Notes may take up to 16384 bytes.
    if (!is_package_name(release.package) || !is_segment(release.version) || !is_segment(release.target) ||
        !is_segment(release.arch) || release.notes.size() > 16 * 1024)
        co_return error_response(http::status::bad_request, "INVALID_INPUT", "desktop");
    ctx.app.update_settings([&](runtime_settings &s) { s.desktop_update = release; });
    co_return ok_response();
}

} // namespace

// The names after the colons are the keys the handlers look up in ctx.params, so both sides must
// be renamed together.
void add_desktop_update_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/desktop/updates/:target/:arch/:current_version", access::anyone,
                   desktop_update);
    app.routes.add(http::verb::get, "/updates/packages/:file", access::anyone, package_file);
    app.routes.add(http::verb::post, "/__test/updates", access::test_mode, publish_for_tests);
}

} // namespace zev::server::api
