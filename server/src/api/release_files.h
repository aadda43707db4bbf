#pragma once

#include "app/app_context.h"
#include "http/net.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::api {

// The two release files an administrator uploads: the form part, the folder under static/ and
// the public name. The upload, the downloads and the Android update feed all find them here.
struct release_file {
    std::string_view part;
    std::string_view dir;
    std::string_view name;
};

inline constexpr release_file android_package{"apk", "android", "zev-latest.apk"};
inline constexpr release_file windows_installer{"windows_exe", "desktop", "ZEV_latest_x64-setup.exe"};
inline constexpr std::array release_files{android_package, windows_installer};

inline std::filesystem::path release_file_path(const app_context &app, const release_file &file) {
    return app.config.data_dir / "static" / file.dir / file.name;
}

inline std::string release_public_path(const release_file &file) {
    return "/static/" + std::string(file.dir) + "/" + std::string(file.name);
}

// Writes beside the target and renames, so a download never sees half a file.
void store_release_file(const std::filesystem::path &target, std::string_view bytes);

// The "android" part of POST /__test/updates: {version, notes?, size?} publishes the version
// (and, with size, a package of that many bytes); null withdraws both. An error answer, or nothing.
[[nodiscard]] std::optional<response> publish_android_for_tests(app_context &app, const boost::json::value &android);

} // namespace zev::server::api
