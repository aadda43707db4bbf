/*
 * Decides the type a blob is stored under and the type it is served as. On storing, the bytes
 * outrank the client's claim; on serving, a hint counts only when the stored type is the generic
 * one and the hint is an inline type. Client text passes through well_formed_type before use, so
 * it comes out lower-cased and can be compared exactly.
 */
#include "blobs/content_types.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zev::server::blobs {

namespace {

constexpr std::string_view octet_stream = "application/octet-stream";

bool starts(std::string_view bytes, std::string_view prefix, std::size_t at = 0)
{
    // The size test comes first because substr throws when `at` lies past the end.
    return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
}

bool is_token_char(char c)
{
    // The cast matters: isalnum is undefined for negative char values. Slash, semicolon and space
    // are missing from the set, which is what shuts out parameters and a second slash.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> sniff_content_type(std::string_view bytes)
{
    if (starts(bytes, "\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (starts(bytes, "\xff\xd8\xff"))
        return "image/jpeg";
    if (starts(bytes, "GIF87a") || starts(bytes, "GIF89a"))
        return "image/gif";
    // RIFF is a container shared by several formats; the form name at byte 8 tells them apart.
    if (starts(bytes, "RIFF") && starts(bytes, "WEBP", 8))
        return "image/webp";
    if (starts(bytes, "RIFF") && starts(bytes, "WAVE", 8))
        return "audio/wav";
    // The first four bytes hold the box size, so the mark starts at byte 4 and the brand at byte
    // 8. Brands not named here count as MP4 video.
    if (starts(bytes, "ftyp", 4)) {
        if (starts(bytes, "M4A ", 8))
            return "audio/mp4";
        if (starts(bytes, "avif", 8) || starts(bytes, "avis", 8))
            return "image/avif";
        return "video/mp4";
    }
    if (starts(bytes, "\x1a\x45\xdf\xa3"))
        return "video/webm";
    if (starts(bytes, "OggS"))
        return "audio/ogg";
    if (starts(bytes, "ID3") || starts(bytes, "\xff\xfb") || starts(bytes, "\xff\xf3") || starts(bytes, "\xff\xf2"))
        return "audio/mpeg";
    if (starts(bytes, "%PDF-"))
        return "application/pdf";
    return std::nullopt;
}

std::optional<std::string> well_formed_type(std::string_view text)
{
    text = trim(text);
    if (text.empty() || text.size() > 128)
        return std::nullopt;
    const auto slash = text.find('/');
    // Both halves must be non-empty, so "/png" and "image/" are refused.
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == text.size())
        return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the first slash is let through. " Image/PNG " comes out as "image/png", while
        // "text/html; charset=utf-8" fails at the semicolon.
        if (i != slash && !is_token_char(c))
            return std::nullopt;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string stored_content_type(std::string_view bytes, std::string_view client_type)
{
    // PNG bytes declared as "text/html" are therefore stored as "image/png".
    if (auto sniffed = sniff_content_type(bytes))
        return *sniffed;
    if (auto declared = well_formed_type(client_type))
        return *declared;
    return std::string(octet_stream);
}

bool is_inline_type(std::string_view type)
{
    // Matching is exact and case-sensitive. SVG, HTML and PDF are absent, so they are not inline.
    static constexpr std::array inline_types{"image/png", "image/jpeg", "image/gif", "image/webp", "image/avif",
                                             "video/mp4", "video/webm", "video/ogg"};
    if (std::find(inline_types.begin(), inline_types.end(), type) != inline_types.end())
        return true;
    // A bare "audio/" with no subtype does not count.
    return type.size() > 6 && type.substr(0, 6) == "audio/";
}

std::string served_content_type(std::string_view stored, std::string_view hint)
{
    if (stored == octet_stream) {
        if (auto hinted = well_formed_type(hint); hinted && is_inline_type(*hinted))
            return *hinted;
    }
    return std::string(stored);
}

} // namespace zev::server::blobs
