#pragma once

// The text of documentation pages as search sees it: the plain text of a block document, and
// the marked title and snippet of a hit. The marks "<mark>" and "</mark>" are the only markup
// an answer carries; the same texts in a page are removed before anything is marked.

#include <boost/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace zev::server::api {

// The text runs of a block document (blocks, their children, table cells, link contents), in
// document order, joined by single blanks, white space collapsed, marks removed.
[[nodiscard]] std::string document_text(const boost::json::value &document);

// The text with every "<mark>" and "</mark>" removed, in any letter case.
[[nodiscard]] std::string without_marks(std::string_view text);

// Where the folded query occurs in the text, compared without letter case.
struct text_hits {
    std::size_t count = 0;
    std::size_t first = std::string_view::npos; // byte offset of the first hit
};
[[nodiscard]] text_hits find_hits(std::string_view text, std::string_view folded_query);

// The text with every hit wrapped in "<mark>" and "</mark>".
[[nodiscard]] std::string marked(std::string_view text, std::string_view folded_query);

// At most `max_chars` characters of the text around its first hit (from its start when there is
// none), "…" where it was cut, with the hits marked.
[[nodiscard]] std::string marked_snippet(std::string_view text, std::string_view folded_query,
                                         std::size_t max_chars = 160);

} // namespace zev::server::api
