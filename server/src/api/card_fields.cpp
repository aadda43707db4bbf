/*
 * Checks the JSON of a card PATCH and turns it into values ready to store. read_card_edit goes
 * through the body key by key and stops at the first bad one; labels and checklists pass through
 * checked_items, which rebuilds each element from its known keys before the array is serialised to
 * text. The result is a card_edit, and nothing on a card changes until a caller runs apply_to on a
 * card_row. The helpers for text, numbers and ids keep no state, so other handlers can use them
 * alone.
 */
#include "api/card_fields.h"

#include "api/account_rules.h"
#include "api/search_text.h"
#include "realtime/frames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

constexpr std::size_t max_color_variant = 64;
// The latest time a JavaScript Date holds.
constexpr std::int64_t max_due_at = 8'640'000'000'000'000;

// Counts code points, not bytes: "é" as one code point counts once although it takes two bytes in
// UTF-8.
bool within(std::string_view text, std::size_t max) {
    return code_point_count(text) <= max;
}

// The text under `key` when it is one.
std::optional<std::string_view> text_of(const object &item, std::string_view key) {
    const auto *v = item.if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string_view(v->get_string());
}

// Builds a new object from the three checked keys, so other members a client sent are dropped. The
// text is trimmed before it is measured and may end up empty; an empty label is still accepted.
std::optional<object> label_of(const value &v) {
    if (!v.is_object())
        return std::nullopt;
    const auto id = text_of(v.get_object(), "id");
    const auto text = text_of(v.get_object(), "text");
    const auto color = text_of(v.get_object(), "color");
    if (!id || !is_item_id(*id) || !text || !color || !is_label_color(*color))
        return std::nullopt;
    auto label_text = trimmed(*text);
    if (!within(label_text, max_label_text))
        return std::nullopt;
    return object{{"id", *id}, {"text", label_text}, {"color", *color}};
}

// Unlike a label's text, checklist text is kept as given, and its surrounding spaces count towards
// the limit. `done` must be a real boolean, and `position` a whole number: 2.0 is stored as 2,
// while 2.5 refuses the item.
std::optional<object> checklist_item_of(const value &v) {
    if (!v.is_object())
        return std::nullopt;
    const auto &item = v.get_object();
    const auto id = text_of(item, "id");
    const auto text = text_of(item, "text");
    const auto *done = item.if_contains("done");
    const auto *position_value = item.if_contains("position");
    if (!id || !is_item_id(*id) || !text || !within(*text, max_checklist_text) || !done || !done->is_bool() ||
        !position_value)
        return std::nullopt;
    const auto position = whole_number(*position_value);
    if (!position || std::abs(*position) > max_checklist_position)
        return std::nullopt;
    return object{{"id", *id}, {"text", *text}, {"done", done->get_bool()}, {"position", *position}};
}

// Each element read by `read`; nothing when one breaks the rules, the array is too long or two
// elements share an id.
template <typename Read>
std::optional<array> checked_items(const value &v, std::size_t max_items, Read read) {
    // The size is checked before the loop, so an oversized array is refused without reading an
    // element.
    if (!v.is_array() || v.get_array().size() > max_items)
        return std::nullopt;
    array out;
    std::set<std::string, std::less<>> ids;
    for (const auto &element : v.get_array()) {
        auto item = read(element);
        // The second member of emplace's result is false when the id is already in the set. With
        // ids a, b, a the third element fails and the whole array is refused, not just the
        // duplicate. `read` must return an object with a string "id", because at() and
        // get_string() rely on it.
        if (!item || !ids.emplace(item->at("id").get_string()).second)
            return std::nullopt;
        out.push_back(std::move(*item));
    }
    return out;
}

// A key that may be null: absent is nothing, null is an empty inner value.
template <typename T> using nullable = std::optional<std::optional<T>>;

} // namespace

// Trimming comes before both tests: "  hi  " with a `max` of 2 gives "hi", and text of spaces
// alone gives nothing.
std::optional<std::string> bounded_text(std::string_view raw, std::size_t max) {
    auto text = trimmed(raw);
    if (text.empty() || !within(text, max))
        return std::nullopt;
    return text;
}

std::optional<std::int64_t> whole_number(const value &v) {
    if (v.is_int64())
        return v.get_int64();
    if (v.is_uint64()) {
        // A value above the int64 maximum would change in the cast below, so it is refused.
        if (v.get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(v.get_uint64());
    }
    if (v.is_double()) {
        const double d = v.get_double();
        // 9.0e18 lies below 2^63 (about 9.22e18), so a double that passes fits the cast. 3.0
        // becomes 3, 3.5 differs from its truncation and is refused, and isfinite rules out NaN
        // and the infinities.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

bool is_label_color(std::string_view text) {
    // The size test must come first: it makes text[0] and begin() + 1 valid when the text is
    // empty. The cast to unsigned char is needed because isxdigit is undefined for negative char
    // values.
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

bool is_item_id(std::string_view text) {
    return !text.empty() && text.size() <= 64;
}

// An empty array is valid and gives "[]", which empties the card's labels; nothing means the value
// was refused.
std::optional<std::string> labels_json(const value &v) {
    auto labels = checked_items(v, max_card_labels, label_of);
    if (!labels)
        return std::nullopt;
    return boost::json::serialize(*labels);
}

std::optional<std::string> checklist_json(const value &v) {
    auto items = checked_items(v, max_checklist_items, checklist_item_of);
    if (!items)
        return std::nullopt;
    return sorted_checklist_json(std::move(*items));
}

// Each item needs an integer `position` and a string `id`; checklist_item_of ensures both for
// lists that come through checklist_json. Items (2, "a"), (1, "b"), (1, "a") come out as (1, "a"),
// (1, "b"), (2, "a"). Ids compare as text, so "10" sorts before "9".
std::string sorted_checklist_json(array items) {
    std::stable_sort(items.begin(), items.end(), [](const value &a, const value &b) {
        const auto &left = a.get_object();
        const auto &right = b.get_object();
        const auto left_position = left.at("position").to_number<std::int64_t>();
        const auto right_position = right.at("position").to_number<std::int64_t>();
        if (left_position != right_position)
            return left_position < right_position;
        return left.at("id").get_string() < right.at("id").get_string();
    });
    return boost::json::serialize(items);
}

// Copies just the keys that were given. For a double optional the outer level says whether the key
// was in the body and the inner one is the new value: {"due_at": null} clears the date, while a
// body without the key leaves it alone.
void card_edit::apply_to(store::card_row &card) const {
    if (title)
        card.title = *title;
    if (description)
        card.description = *description;
    if (assignee_id)
        card.assignee_id = *assignee_id;
    if (is_done)
        card.is_done = *is_done;
    if (labels_json)
        card.labels_json = *labels_json;
    if (checklist_json)
        card.checklist_json = *checklist_json;
    if (color_variant)
        card.color_variant = *color_variant;
    if (due_at)
        card.due_at = *due_at;
}

// Returns the edit, or the refusal for the first bad key in the order tested here. Unknown keys
// are ignored, so a body without a known key gives an edit whose empty() is true.
std::variant<card_edit, response> read_card_edit(const object &body) {
    card_edit edit;
    if (const auto *v = body.if_contains("title")) {
        // The assignment inside the condition stores the trimmed title and tests it at once. A
        // title cannot be cleared: null and blank text are both refused.
        if (!v->is_string() || !(edit.title = bounded_text(v->get_string(), max_card_title)))
            return invalid_input("title");
    }
    if (const auto *v = body.if_contains("description")) {
        // emplace() without arguments fills the outer optional and leaves the inner one empty,
        // which apply_to writes as a cleared value.
        if (v->is_null())
            edit.description.emplace();
        else if (v->is_string() && within(v->get_string(), max_card_description))
            edit.description.emplace(std::string(v->get_string()));
        else
            return invalid_input("description");
    }
    // `assignee_id` and `assignees` name the same one person; given both, they must agree.
    nullable<std::string> named;
    if (const auto *v = body.if_contains("assignee_id")) {
        if (v->is_null())
            named.emplace();
        else if (v->is_string() && realtime::is_uuid_text(v->get_string()))
            named.emplace(std::string(v->get_string()));
        else
            return invalid_input("assignee_id");
    }
    if (const auto *v = body.if_contains("assignees")) {
        if (!v->is_array() || v->get_array().size() > 1)
            return invalid_input("assignees");
        // Starts as "given, but nobody", so an empty array clears the assignee just as a null
        // `assignee_id` does.
        nullable<std::string> listed{std::in_place};
        if (!v->get_array().empty()) {
            const auto &first = v->get_array().front();
            if (!first.is_string() || !realtime::is_uuid_text(first.get_string()))
                return invalid_input("assignees");
            listed.emplace(std::string(first.get_string()));
        }
        // The inner values are compared, so null with [] agrees, while null with one listed id is
        // refused.
        if (named && *named != *listed)
            return invalid_input("assignees");
        named = std::move(listed);
    }
    // With neither key in the body `named` is still empty on the outside, and the card keeps its
    // assignee.
    edit.assignee_id = std::move(named);
    if (const auto *v = body.if_contains("is_done")) {
        if (!v->is_bool())
            return invalid_input("is_done");
        edit.is_done = v->get_bool();
    }
    if (const auto *v = body.if_contains("labels")) {
        if (!(edit.labels_json = labels_json(*v)))
            return invalid_input("labels");
    }
    if (const auto *v = body.if_contains("checklist")) {
        if (!(edit.checklist_json = checklist_json(*v)))
            return invalid_input("checklist");
    }
    if (const auto *v = body.if_contains("color_variant")) {
        if (v->is_null())
            edit.color_variant.emplace();
        else if (v->is_string() && v->get_string().size() <= max_color_variant)
            edit.color_variant.emplace(std::string(v->get_string()));
        else
            return invalid_input("color_variant");
    }
    if (const auto *v = body.if_contains("due_at")) {
        if (v->is_null()) {
            edit.due_at.emplace();
        } else {
            const auto due = whole_number(*v);
            if (!due || *due < 0 || *due > max_due_at)
                return invalid_input("due_at");
            edit.due_at.emplace(*due);
        }
    }
    return edit;
}

} // namespace zev::server::api
