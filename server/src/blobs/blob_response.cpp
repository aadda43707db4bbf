/*
 * Builds the HTTP answer for a blob already in memory. The content type decides between showing
 * and downloading, then parse_range decides between the whole body, a slice and a 416 answer. A
 * range header that cannot be understood is ignored, which sends the whole body.
 */
#include "blobs/blob_response.h"

#include "blobs/content_types.h"

#include <charconv>

namespace zev::server::blobs {

namespace {

std::optional<std::uint64_t> parse_number(std::string_view text)
{
    // The largest 19-digit number is below 2^64, so nothing that passes can overflow. from_chars
    // takes no sign for an unsigned value, so "+5" and "-5" are refused.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

range_request parse_range(std::string_view header, std::uint64_t size)
{
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit)
        return {};
    const auto spec = header.substr(unit.size());
    if (spec.find(',') != std::string_view::npos)
        return {};
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return {};
    const auto from = spec.substr(0, dash);
    const auto to = spec.substr(dash + 1);
    // A suffix range counts from the end: with size 1000, "bytes=-200" gives 800 to 999, and
    // "bytes=-5000" is cut to the whole body.
    if (from.empty()) {
        const auto suffix = parse_number(to);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return {.range = std::nullopt, .unsatisfiable = true};
        const auto length = std::min(*suffix, size);
        return {.range = byte_range{size - length, size - 1}};
    }
    const auto first = parse_number(from);
    if (!first)
        return {};
    // Also catches every start in an empty body, so size - 1 below cannot wrap around.
    if (*first >= size)
        return {.range = std::nullopt, .unsatisfiable = true};
    std::uint64_t last = size - 1;
    if (!to.empty()) {
        const auto parsed = parse_number(to);
        if (!parsed || *parsed < *first)
            return {};
        // An end past the body is cut rather than refused: with size 1000, "bytes=900-5000" gives
        // 900 to 999.
        last = std::min(*parsed, size - 1);
    }
    return {.range = byte_range{*first, last}};
}

response blob_response(const request &req, std::string bytes, std::string_view type, std::int64_t max_age_s)
{
    const bool is_inline = is_inline_type(type);
    response res{http::status::ok, req.version()};
    res.set(http::field::content_type, is_inline ? std::string(type) : "application/octet-stream");
    res.set(http::field::content_disposition, is_inline ? "inline" : "attachment");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Content-Security-Policy", "sandbox");
    res.set(http::field::accept_ranges, "bytes");
    res.set(http::field::cache_control, "private, max-age=" + std::to_string(std::max<std::int64_t>(0, max_age_s)));
    res.keep_alive(req.keep_alive());
    // Taken before the body is moved or cut, since Content-Range must name the full size.
    const auto size = static_cast<std::uint64_t>(bytes.size());
    const auto wanted = parse_range(req[http::field::range], size);
    if (wanted.unsatisfiable) {
        res.result(http::status::range_not_satisfiable);
        res.set(http::field::content_range, "bytes */" + std::to_string(size));
        res.body().clear();
    } else if (wanted.range) {
        const auto [first, last] = *wanted.range;
        res.result(http::status::partial_content);
        res.set(http::field::content_range,
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
        // Both ends are inclusive, so 0-99 is 100 bytes.
        res.body() = bytes.substr(first, last - first + 1);
    } else {
        res.body() = std::move(bytes);
    }
    // A HEAD answer states the length the GET body would have but sends none. It returns before
    // prepare_payload, which would set the length again from the emptied body.
    if (req.method() == http::verb::head) {
        res.content_length(res.body().size());
        res.body().clear();
        return res;
    }
    res.prepare_payload();
    return res;
}

} // namespace zev::server::blobs
