#pragma once

#include "http/net.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::blobs {

struct byte_range {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive
};

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range within `size`. nullopt when the header is
// absent or names several ranges (the whole body is sent then); `unsatisfiable` set when the
// single range lies outside the body.
struct range_request {
    std::optional<byte_range> range;
    bool unsatisfiable = false;
};
[[nodiscard]] range_request parse_range(std::string_view header, std::uint64_t size);

// The answer carrying blob bytes: inline only for raster images, audio and video, everything else
// as a download of "application/octet-stream"; never sniffed, sandboxed, ranges honoured,
// cacheable privately for `max_age_s`.
[[nodiscard]] response blob_response(const request &req, std::string bytes, std::string_view type, std::int64_t max_age_s);

} // namespace zev::server::blobs
