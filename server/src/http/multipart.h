#pragma once

// Reading a multipart/form-data body (RFC 7578): the parts in order, with their names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server {

struct form_part {
    std::string name;
    std::optional<std::string> filename; // present for file parts, never used as a path
    std::string body;
};

// The boundary of a "multipart/form-data; boundary=…" content type, else nothing.
[[nodiscard]] std::optional<std::string> multipart_boundary(std::string_view content_type);

// The parts of `body`, or nothing when it is malformed, a part has no name, or there are more
// than `max_parts` parts.
[[nodiscard]] std::optional<std::vector<form_part>>
parse_multipart(std::string_view body, std::string_view boundary, std::size_t max_parts = 16);

} // namespace zev::server
