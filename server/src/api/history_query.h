#pragma once

// The query of a history page, shared by direct chats, topics and vaults: `ids`, or `limit`
// with an optional `before` + `before_id` cursor (both or neither).

#include "http/request_context.h"
#include "store/direct_messages.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zev::server::api {

// A whole number from the query, or nothing when absent; a malformed value is an error.
struct number_query {
    std::optional<std::int64_t> value;
    bool valid = true;
};
[[nodiscard]] number_query read_number(const request_context &ctx, std::string_view key);

// The `before` + `before_id` cursor (both or neither, the id a UUID): nothing when absent, the
// 400 answer when malformed.
[[nodiscard]] std::variant<std::optional<store::history_cursor>, response> read_cursor(const request_context &ctx);

struct page_request {
    // Set when the caller asked for messages by id; the other fields are unused then.
    std::optional<std::vector<std::string>> ids;
    int limit = 0;
    std::optional<store::history_cursor> cursor;
};

// The request, or the 400 answer for a malformed one. `limit` is clamped to 1..max_limit.
[[nodiscard]] std::variant<page_request, response> read_page_request(const request_context &ctx, int default_limit,
                                                                     int max_limit);

} // namespace zev::server::api
