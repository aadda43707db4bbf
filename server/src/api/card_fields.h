#pragma once

// The rules of what a board card may hold, and the card PATCH read against them. Every key of
// a body is checked before anything changes; a bad one is refused with 400 INVALID_INPUT naming
// it. Labels and checklists are stored as the normalised JSON built here, so only the keys
// clients read are ever kept.

#include "http/request_context.h"
#include "store/boards.h"

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zev::server::api {

inline constexpr std::size_t max_card_title = 512;
inline constexpr std::size_t max_card_description = 20'000;
inline constexpr std::size_t max_checklist_text = 512;
inline constexpr std::size_t max_comment_body = 10'000;
inline constexpr std::size_t max_label_text = 64;
inline constexpr std::size_t max_card_labels = 20;
inline constexpr std::size_t max_checklist_items = 200;
inline constexpr std::size_t max_file_name = 200;
inline constexpr std::size_t max_attachment_mime = 128;
inline constexpr std::int64_t max_checklist_position = 1'000'000'000;

// Trimmed text of 1 to `max` characters (code points); nothing otherwise.
[[nodiscard]] std::optional<std::string> bounded_text(std::string_view raw, std::size_t max);
// A whole number (also written as 3.0); nothing for anything else.
[[nodiscard]] std::optional<std::int64_t> whole_number(const boost::json::value &value);
// "#" and six hexadecimal digits.
[[nodiscard]] bool is_label_color(std::string_view text);
// An id a client keeps for a label or checklist item: 1 to 64 characters.
[[nodiscard]] bool is_item_id(std::string_view text);

// The card's labels and checklist as stored, or nothing when the value breaks the rules.
[[nodiscard]] std::optional<std::string> labels_json(const boost::json::value &value);
[[nodiscard]] std::optional<std::string> checklist_json(const boost::json::value &value);
// The stored checklist ordered as clients show it: by position, then id.
[[nodiscard]] std::string sorted_checklist_json(boost::json::array items);

// A card PATCH: the keys given, each already checked. An optional of an optional is a key that
// may also be cleared with null.
struct card_edit {
    std::optional<std::string> title;
    std::optional<std::optional<std::string>> description;
    std::optional<std::optional<std::string>> assignee_id;
    std::optional<bool> is_done;
    std::optional<std::string> labels_json;
    std::optional<std::string> checklist_json;
    std::optional<std::optional<std::string>> color_variant;
    std::optional<std::optional<std::int64_t>> due_at;

    [[nodiscard]] bool empty() const {
        return !title && !description && !assignee_id && !is_done && !labels_json && !checklist_json &&
               !color_variant && !due_at;
    }
    void apply_to(store::card_row &card) const;
};

[[nodiscard]] std::variant<card_edit, response> read_card_edit(const boost::json::object &body);

} // namespace zev::server::api
