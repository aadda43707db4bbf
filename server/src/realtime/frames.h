#pragma once

// The frame envelope {v: 1, type, id, ts, payload}, shared by both directions.

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::realtime {

struct client_frame {
    std::string type;
    std::string id;
    double ts = 0;
    boost::json::object payload;
};

// 36 characters of hex digits in the 8-4-4-4-12 groups; the client's ids need not be v4.
[[nodiscard]] bool is_uuid_text(std::string_view text);

// Parses one text message; nothing when it is not JSON or breaks the envelope rules.
[[nodiscard]] std::optional<client_frame> parse_client_frame(std::string_view text);

[[nodiscard]] std::string serialize_frame(std::string_view type, const boost::json::object &payload,
                                          std::string_view id, std::int64_t ts_ms);

[[nodiscard]] std::string base64_encode(const unsigned char *data, std::size_t size);
[[nodiscard]] std::optional<std::vector<unsigned char>> base64_decode(std::string_view text);

// Compares in constant time; texts of different length differ.
[[nodiscard]] bool same_secret_text(std::string_view a, std::string_view b);

} // namespace zev::server::realtime
