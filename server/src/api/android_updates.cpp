// The Android update feed: the uploaded package is offered to clients below the configured
// version, with the checksum the mobile host verifies the download against.
#include "api/release_files.h"
#include "api/routes.h"
#include "auth/keys.h"
#include "http/response.h"
#include "http/version_gate.h"

#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

namespace zev::server::api {
namespace {

namespace fs = std::filesystem;

// Inclusive bound on the size a test may ask for, 16,777,216 bytes; test_package builds the whole
// package in memory.
constexpr std::uintmax_t max_test_package_bytes = 16u * 1024 * 1024;

bool is_client_version(const std::string &text) {
    static const std::regex pattern("^[A-Za-z0-9._-]{1,32}$");
    return std::regex_match(text, pattern) && is_parseable_version(text);
}

// Hashing a package of tens of megabytes on every check would cost more than the check itself;
// an upload renames a new file into place, so its size and write time name its bytes.
class package_checksums {
  public:
    // Remembers one file only: another path, size or write time replaces the entry. nullopt means
    // that the file could not be examined or opened.
    std::optional<std::string> of(const fs::path &file) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec)
            return std::nullopt;
        const auto written = fs::last_write_time(file, ec);
        if (ec)
            return std::nullopt;
        {
            // The lock is released before the slow read, so requests that miss together each hash
            // the file, and the last one sets the entry.
            std::lock_guard lock(mutex_);
            if (known_ && known_->file == file && known_->size == size && known_->written == written)
                return known_->sha256;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        auto sha256 = auth::sha256_hex(bytes.view());
        std::lock_guard lock(mutex_);
        // Size and time were taken before the read. If the file was replaced in between, this
        // entry no longer matches it and the next call hashes again.
        known_ = entry{file, size, written, sha256};
        return sha256;
    }

  private:
    struct entry {
        fs::path file;
        std::uintmax_t size;
        fs::file_time_type written;
        std::string sha256;
    };
    std::mutex mutex_;
    std::optional<entry> known_;
};

// One cache for the whole process, built on first use, so separate requests share the remembered
// checksum.
package_checksums &checksums() {
    static package_checksums cache;
    return cache;
}

net::awaitable<response> android_update(request_context &ctx) {
    const auto &client = ctx.params.at("client_version");
    if (!is_client_version(client))
        co_return error_response(http::status::bad_request, "INVALID_INPUT", "client_version");
    // A copy, so the version, notes and mode used below come from one moment even if a publish
    // happens meanwhile.
    const auto settings = ctx.app.settings();
    if (settings.android_manifest == android_manifest_mode::error_500)
        co_return error_response(http::status::internal_server_error, "INTERNAL");
    // The 204 for both "nothing newer" and "no package file"; no-store makes the next check ask
    // again, as a version may be published at any time.
    response none{http::status::no_content, 11};
    none.set(http::field::cache_control, "no-store");
    // An equal version gets no offer: with 1.4.0 configured, a client on 1.4.0 gets the 204 and
    // one on 1.3.9 goes on.
    if (!settings.android_version || compare_versions(*settings.android_version, client) <= 0)
        co_return none;
    const auto sha256 = checksums().of(release_file_path(ctx.app, android_package));
    if (!sha256)
        co_return none;
    boost::json::object manifest{
        {"version", *settings.android_version},
        {"url", ctx.app.public_base_url() + release_public_path(android_package)},
        {"notes", settings.android_notes},
    };
    // Only the key is left out in this mode; the package must still be readable, or the 204 above
    // has been sent.
    if (settings.android_manifest != android_manifest_mode::no_sha256)
        manifest["sha256"] = *sha256;
    auto res = json_response(http::status::ok, manifest);
    res.set(http::field::cache_control, "no-store");
    co_return res;
}

// Needs a size of at least 1, because the first byte is overwritten: size 4 gives "PBCD".
std::string test_package(std::uintmax_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    bytes[0] = 'P'; // a zip archive's first byte, as a package begins
    return bytes;
}

} // namespace

// null withdraws the update and its package; an object publishes one. Without "notes" the old
// notes are cleared, without "size" the package on disk stays as it is. nullopt means success.
std::optional<response> publish_android_for_tests(app_context &app, const boost::json::value &android) {
    if (android.is_null()) {
        app.update_settings([](runtime_settings &s) {
            s.android_version.reset();
            s.android_notes.clear();
        });
        std::error_code ignored;
        fs::remove(release_file_path(app, android_package), ignored);
        return std::nullopt;
    }
    // A value that is not an object leaves all three pointers null, and the missing version then
    // refuses it.
    const auto *fields = android.if_object();
    const auto *version = fields ? fields->if_contains("version") : nullptr;
    const auto *notes = fields ? fields->if_contains("notes") : nullptr;
    const auto *size = fields ? fields->if_contains("size") : nullptr;
    // Everything is checked before the first change, so a refused request leaves both settings and
    // package untouched.
    if (!version || !version->is_string() || !is_client_version(std::string(version->as_string())) ||
        (notes && (!notes->is_string() || notes->as_string().size() > 16 * 1024)) ||
        (size && (!size->is_int64() || size->as_int64() < 1 ||
                  static_cast<std::uintmax_t>(size->as_int64()) > max_test_package_bytes)))
        return error_response(http::status::bad_request, "INVALID_INPUT", "android");
    // The package goes in before the version is set, so a check that sees the new version finds
    // its file.
    if (size)
        store_release_file(release_file_path(app, android_package),
                           test_package(static_cast<std::uintmax_t>(size->as_int64())));
    app.update_settings([&](runtime_settings &s) {
        s.android_version = std::string(version->as_string());
        s.android_notes = notes ? std::string(notes->as_string()) : std::string();
    });
    return std::nullopt;
}

void add_android_update_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/mobile/android-updates/:client_version", access::anyone, android_update);
}

} // namespace zev::server::api
