/*
 * Decides whether a request's client version is high enough and builds the 426 answer when it is
 * not. check_client_version reads the version header, turns away text that is_parseable_version
 * does not accept, then ranks the rest against the minimum with compare_versions. Both steps go
 * through strip, so they judge the same text. The path plays no part in that check: a caller has
 * to ask is_version_exempt separately.
 */
#include "http/version_gate.h"

#include "http/response.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace zev::server {
namespace {

std::string_view trim(std::string_view text) {
    // isspace is undefined for negative char values, so bytes above 127 are cast to unsigned
    // first.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string_view strip(std::string_view version) {
    version = trim(version);
    if (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
        version.remove_prefix(1);
    return version;
}

// Splits at the dots and reads the digits that start each part. A part without leading digits
// counts as 0, so "1..2-rc" gives {1, 0, 2} and an empty text gives {0}.
std::vector<std::uint64_t> parts_of(std::string_view version) {
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = version.find('.', start);
        const auto part =
            version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::uint64_t value = 0;
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                break;
            // Saturate instead of wrapping on absurdly long numbers.
            value =
                value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

} // namespace

int compare_versions(std::string_view a, std::string_view b) {
    const auto pa = parts_of(strip(a));
    const auto pb = parts_of(strip(b));
    // The shorter list is padded with zeros, so 1.2 equals 1.2.0; parts compare as numbers, so
    // 1.10 ranks above 1.9.
    const auto n = std::max(pa.size(), pb.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = i < pa.size() ? pa[i] : 0;
        const auto y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool is_parseable_version(std::string_view version) {
    version = strip(version);
    return !version.empty() && std::isdigit(static_cast<unsigned char>(version.front()));
}

bool is_version_exempt(std::string_view path) {
    return !path.starts_with("/api/") || path == "/api/client/requirements" ||
           path.starts_with("/api/public/") || path.starts_with("/api/desktop/updates/") ||
           path.starts_with("/api/mobile/android-updates/");
}

response version_block_response(std::string_view code, std::string_view min_version,
                                const std::string &update_url) {
    boost::json::object body{{"error", code}, {"min_version", min_version}};
    // The key is present either way: an empty address is sent as JSON null.
    if (update_url.empty())
        body["update_url"] = nullptr;
    else
        body["update_url"] = update_url;
    return json_response(http::status::upgrade_required, body);
}

std::optional<response> check_client_version(const request &req,
                                             const std::optional<std::string> &min_version,
                                             const std::function<std::string()> &update_url) {
    // No minimum, or a blank one, switches the check off.
    if (!min_version || trim(*min_version).empty())
        return std::nullopt;
    const auto found = req.find(client_version_header);
    if (found == req.end())
        return std::nullopt; // calls without the header are never blocked
    const auto version = std::string_view(found->value().data(), found->value().size());
    // Must come before the comparison: compare_versions reads "abc" as 0 and would report it as
    // too low instead of invalid.
    if (!is_parseable_version(version))
        return version_block_response("CLIENT_VERSION_INVALID", trim(*min_version), update_url());
    if (compare_versions(version, *min_version) < 0)
        return version_block_response("CLIENT_VERSION_TOO_LOW", trim(*min_version), update_url());
    return std::nullopt;
}

} // namespace zev::server
