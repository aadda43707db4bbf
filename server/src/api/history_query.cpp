/*
 * Turns a history request's query string into a checked page request or a 400 answer that names
 * the bad parameter. A request with `ids` is settled by that list alone, and its limit and cursor
 * are not even read. Otherwise the limit is clamped and the cursor is read, both resting on one
 * strict number reader that keeps "absent" apart from "malformed".
 */
#include "api/history_query.h"

#include "realtime/frames.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zev::server::api {
namespace {

constexpr std::size_t max_ids = 100;

// Empty text gives an empty list, not a refusal. An empty part, as in "a,,b", is no UUID and fails
// the whole list.
std::optional<std::vector<std::string>> id_list(std::string_view text) {
    std::vector<std::string> ids;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text.substr(0, comma);
        // The size is tested before adding, so exactly 100 ids pass and a 101st refuses the
        // request.
        if (!realtime::is_uuid_text(part) || ids.size() == max_ids)
            return std::nullopt;
        ids.emplace_back(part);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

} // namespace

number_query read_number(const request_context &ctx, std::string_view key) {
    const auto text = ctx.query(key);
    if (!text)
        return {};
    double value = 0;
    const auto *end = text->data() + text->size();
    // The whole text must be consumed, so "12abc" fails while "1e3" reads as 1000. The 9e15 bound
    // lies below 2^53, where a double still holds every whole number exactly, and keeps the cast
    // to int64 in range.
    auto [stop, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc{} || stop != end || !std::isfinite(value) || std::fabs(value) > 9e15)
        return {std::nullopt, false};
    // Fractions round down: 2.7 becomes 2 and -2.5 becomes -3.
    return {static_cast<std::int64_t>(std::floor(value)), true};
}

std::variant<page_request, response> read_page_request(const request_context &ctx, int default_limit,
                                                       int max_limit) {
    page_request request;
    if (const auto ids_text = ctx.query("ids")) {
        request.ids = id_list(*ids_text);
        if (!request.ids)
            return invalid_input("ids");
        return request;
    }
    const auto limit = read_number(ctx, "limit");
    if (!limit.valid)
        return invalid_input("limit");
    // Out-of-range limits are adjusted, not refused: 0 becomes 1, and anything above max_limit
    // becomes max_limit.
    request.limit = static_cast<int>(std::clamp<std::int64_t>(limit.value.value_or(default_limit), 1, max_limit));
    auto cursor = read_cursor(ctx);
    if (auto *refused = std::get_if<response>(&cursor))
        return std::move(*refused);
    request.cursor = std::move(std::get<std::optional<store::history_cursor>>(cursor));
    return request;
}

std::variant<std::optional<store::history_cursor>, response> read_cursor(const request_context &ctx) {
    const auto before = read_number(ctx, "before");
    const auto before_id = ctx.query("before_id");
    // One half of the cursor without the other is refused, whichever is missing.
    if (!before.valid || before.value.has_value() != before_id.has_value() ||
        (before_id && !realtime::is_uuid_text(*before_id)))
        return invalid_input("before");
    if (!before.value)
        return std::optional<store::history_cursor>{};
    return std::optional<store::history_cursor>{store::history_cursor{*before.value, *before_id}};
}

} // namespace zev::server::api
