/*
 * Splits a form body into named parts by searching for boundary lines, without decoding any
 * content. The boundary comes from the content type through multipart_boundary, and
 * parse_multipart then walks the body with one offset, handing each header block to
 * read_part_headers and copying the bytes up to the next delimiter. Parsing is all or nothing: one
 * malformed part makes the whole result empty.
 */
#include "http/multipart.h"

#include "http/net.h"

namespace zev::server {
namespace {

constexpr std::string_view crlf = "\r\n";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The value of `key` among the "; key=value" parameters after the first item of a header,
// unquoted. Browsers percent-encode quotes and line breaks in names, so no escapes are read.
std::optional<std::string> header_parameter(std::string_view header, std::string_view key) {
    auto at = header.find(';');
    while (at != std::string_view::npos) {
        ++at;
        const auto eq = header.find('=', at);
        if (eq == std::string_view::npos)
            return std::nullopt;
        const auto name = trim(header.substr(at, eq - at));
        auto value_start = eq + 1;
        while (value_start < header.size() && (header[value_start] == ' ' || header[value_start] == '\t'))
            ++value_start;
        std::string_view value;
        if (value_start < header.size() && header[value_start] == '"') {
            const auto close = header.find('"', value_start + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = header.substr(value_start + 1, close - value_start - 1);
            // The search resumes at the closing quote, so a semicolon inside quotes does not split
            // the value. In form-data; name="a;b"; filename=x the next parameter found is
            // filename, not b.
            at = header.find(';', close);
        } else {
            const auto next = header.find(';', value_start);
            value = trim(header.substr(value_start, next == std::string_view::npos ? std::string_view::npos
                                                                                   : next - value_start));
            at = next;
        }
        if (beast::iequals(name, key))
            return std::string(value);
    }
    return std::nullopt;
}

// The part's name and file name from its headers; nothing without a form-data disposition.
std::optional<form_part> read_part_headers(std::string_view headers) {
    while (!headers.empty()) {
        const auto end = headers.find(crlf);
        const auto line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + crlf.size());
        const auto colon = line.find(':');
        // Other part headers, such as Content-Type, are skipped; the first Content-Disposition
        // line decides the result.
        if (colon == std::string_view::npos ||
            !beast::iequals(trim(line.substr(0, colon)), "content-disposition"))
            continue;
        const auto value = trim(line.substr(colon + 1));
        if (!beast::iequals(trim(value.substr(0, value.find(';'))), "form-data"))
            return std::nullopt;
        auto name = header_parameter(value, "name");
        if (!name || name->empty())
            return std::nullopt;
        // The body stays empty here; parse_multipart fills it once it has found the next
        // delimiter.
        return form_part{std::move(*name), header_parameter(value, "filename"), {}};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    const auto type = trim(content_type.substr(0, content_type.find(';')));
    if (!beast::iequals(type, "multipart/form-data"))
        return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    // RFC 2046 limits a boundary to 70 characters.
    if (!boundary || boundary->empty() || boundary->size() > 70)
        return std::nullopt;
    return boundary;
}

std::optional<std::vector<form_part>> parse_multipart(std::string_view body, std::string_view boundary,
                                                      std::size_t max_parts) {
    const std::string opening = "--" + std::string(boundary);
    const std::string delimiter = std::string(crlf) + opening;
    // The body must begin with the boundary line itself; text before it is refused.
    if (!body.starts_with(opening))
        return std::nullopt;
    std::size_t at = opening.size();
    std::vector<form_part> parts;
    while (true) {
        if (body.substr(at, 2) == "--")
            return parts; // the closing delimiter; anything after it is ignored
        // The count is checked only when another part begins, so exactly max_parts parts followed
        // by the closing delimiter still pass. A body that stops here gives an empty substr, which
        // matches neither form and is refused.
        if (body.substr(at, crlf.size()) != crlf || parts.size() == max_parts)
            return std::nullopt;
        at += crlf.size();
        const auto headers_end = body.find("\r\n\r\n", at);
        if (headers_end == std::string_view::npos)
            return std::nullopt;
        // The added length keeps the CRLF of the last header line in the block, so every line in
        // it ends the same way.
        auto part = read_part_headers(body.substr(at, headers_end - at + crlf.size()));
        if (!part)
            return std::nullopt;
        const auto content_start = headers_end + 4;
        // The delimiter includes the CRLF before the dashes, so that line break is not part of the
        // content. With headers_end 50, boundary X and content "hi", the content runs from 54 to
        // 56, and `at` moves on by the five delimiter bytes to 61.
        const auto content_end = body.find(delimiter, content_start);
        if (content_end == std::string_view::npos)
            return std::nullopt;
        part->body = std::string(body.substr(content_start, content_end - content_start));
        parts.push_back(std::move(*part));
        at = content_end + delimiter.size();
    }
}

} // namespace zev::server
