#pragma once

#include "context/app_context.h"

#include <cstdint>
#include <span>

// Written at build time from host/config/app.json and the build settings.
namespace zev::context::generated {

struct ConfigurationRecord {
    AppConfiguration configuration; // everything but the development URL
    QString dev_url;
    QString package_name;
    QString package_version;
    QString authors;
    QString description;
    QString package_crate_name;
};

[[nodiscard]] ConfigurationRecord configuration_record();

// 32 x 32 pixels, 8-bit RGBA, rows top to bottom.
[[nodiscard]] std::span<const std::uint8_t> default_window_icon_rgba();

} // namespace zev::context::generated
