#pragma once

#include "http/net.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server {

// Paths the web app never answers: the service's own areas.
[[nodiscard]] bool is_reserved_path(std::string_view path);

// Which file under the web root answers a GET of `path` (already cut at "?"), by the web
// app's fall-back rule: the file, else ".html", else "/index.html", else the root index.
// Nothing when even the root index is missing.
[[nodiscard]] std::optional<std::filesystem::path> resolve_static_file(const std::filesystem::path &web_root,
                                                                       std::string_view path);

[[nodiscard]] response static_file_response(const request &req, const std::filesystem::path &web_root,
                                            std::string_view path);

} // namespace zev::server
