/*
 * Turns block documents into plain text for search, and cuts marked snippets out of such text.
 * document_text walks the JSON, strips mark tags through without_marks and then collapses white
 * space. find_hits and marked search a case-folded copy but report or cut at offsets of the
 * original, so both give up when folding changes the byte length. marked_snippet picks its window
 * in characters, maps it to bytes through char_starts and leaves the tagging to marked. Queries
 * must arrive already folded.
 */
#include "api/doc_text.h"

#include "api/search_text.h"

#include <algorithm>
#include <vector>

namespace zev::server::api {
namespace {

// A fixed ASCII set, independent of the locale. No byte of a multi-byte UTF-8 character matches,
// so such characters are never split; a non-breaking space is kept as text.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of white space become one blank; none at either end.
std::string collapsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_blank = false;
    for (const char c : text) {
        if (is_blank(c)) {
            // Nothing is pending while the output is empty, which drops leading blanks; a trailing
            // one stays pending and is never written. "  a \n b " gives "a b".
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank)
            out.push_back(' ');
        pending_blank = false;
        out.push_back(c);
    }
    return out;
}

// Blocks (they always carry "children") and table cells stand apart in the text; the runs
// inside one paragraph join as they are.
bool starts_unit(const boost::json::object &node) {
    if (node.contains("children"))
        return true;
    const auto *type = node.if_contains("type");
    return type && type->is_string() && type->as_string() == "tableCell";
}

// Empty both for a node that is no text run and for a run without text. The view points into the
// node, so it lives only as long as the document.
std::string_view text_run(const boost::json::object &node) {
    const auto *type = node.if_contains("type");
    const auto *text = node.if_contains("text");
    if (type && type->is_string() && type->as_string() == "text" && text && text->is_string())
        return text->as_string();
    return {};
}

// Byte offsets where each character starts, and the end.
std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

std::string document_text(const boost::json::value &document) {
    // An explicit stack: documents nest as deep as their authors indent.
    std::string text;
    std::vector<const boost::json::value *> stack{&document};
    while (!stack.empty()) {
        const auto *node = stack.back();
        stack.pop_back();
        if (node->is_array()) {
            const auto &items = node->as_array();
            // Pushed in reverse, so that the first item is popped first and the text keeps
            // document order.
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                stack.push_back(&*it);
        } else if (node->is_object()) {
            const auto &object = node->as_object();
            if (starts_unit(object))
                text.push_back(' ');
            if (const auto run = text_run(object); !run.empty()) {
                text.append(run);
                // A text run is a leaf: its other members, such as styles, are not walked.
                continue;
            }
            std::vector<const boost::json::value *> children;
            // Every nested array or object is followed whatever its key, which is how link
            // contents and table rows are reached. Plain values are skipped, so only text runs add
            // words.
            for (const auto &entry : object) {
                if (entry.value().is_array() || entry.value().is_object())
                    children.push_back(&entry.value());
            }
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    // Marks go first because removing one can leave two blanks side by side: "a <mark> b" becomes
    // "a  b" and only then "a b".
    return collapsed(without_marks(text));
}

std::string without_marks(std::string_view input) {
    std::string text(input);
    // Removing one can join the halves of another ("<ma<mark>rk>"): repeat until none is left.
    for (bool removed = true; removed;) {
        // Each repeat follows a removal that made the text shorter, so the loop ends.
        removed = false;
        for (const std::string_view mark : {std::string_view("<mark>"), std::string_view("</mark>")}) {
            std::string out;
            out.reserve(text.size());
            std::size_t i = 0;
            while (i < text.size()) {
                // Near the end substr returns fewer bytes than the tag has, and the size
                // comparison then rejects it.
                if (text[i] == '<' && iequals_ascii(std::string_view(text).substr(i, mark.size()), mark)) {
                    i += mark.size();
                    removed = true;
                } else {
                    out.push_back(text[i++]);
                }
            }
            text = std::move(out);
        }
    }
    return text;
}

text_hits find_hits(std::string_view text, std::string_view folded_query) {
    text_hits hits;
    // An empty query would match at the same offset again and again, and the loop below would
    // never advance.
    if (folded_query.empty())
        return hits;
    const auto folded = folded_case(text);
    // Folding keeps every character's length, so offsets in the folded text are offsets here.
    if (folded.size() != text.size())
        return hits;
    // Hits do not overlap, since the search resumes after each one: "aa" occurs twice in "aaaa".
    for (auto at = folded.find(folded_query); at != std::string::npos;
         at = folded.find(folded_query, at + folded_query.size())) {
        if (hits.count++ == 0)
            hits.first = at;
    }
    return hits;
}

std::string marked(std::string_view text, std::string_view folded_query) {
    const auto folded = folded_case(text);
    if (folded_query.empty() || folded.size() != text.size())
        return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (auto at = folded.find(folded_query); at != std::string::npos;
         at = folded.find(folded_query, at + folded_query.size())) {
        // The pieces come from the original text, so its letter case survives: "Foo bar" with the
        // query "foo" gives "<mark>Foo</mark> bar".
        out.append(text.substr(from, at - from));
        out.append("<mark>");
        out.append(text.substr(at, folded_query.size()));
        out.append("</mark>");
        from = at + folded_query.size();
    }
    out.append(text.substr(from));
    return out;
}

// max_chars should exceed 42: with less, the 40 characters of context and the two cut signs can
// push the hit out of the window.
std::string marked_snippet(std::string_view text, std::string_view folded_query, std::size_t max_chars) {
    const auto starts = char_starts(text);
    const std::size_t length = starts.size() - 1;
    if (length <= max_chars)
        return marked(text, folded_query);
    // Some context before the hit, then as much after it as fits; "…" takes a character at each
    // cut end.
    constexpr std::size_t context_before = 40;
    const auto hit = find_hits(text, folded_query).first;
    std::size_t first = 0;
    if (hit != std::string_view::npos) {
        // The last character start at or before the hit. With starts 0, 1, 3 and a hit at byte 1,
        // upper_bound points to index 2, so the hit is character 1.
        const auto hit_char =
            static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), hit) - starts.begin()) -
            1;
        first = hit_char > context_before ? hit_char - context_before : 0;
    }
    std::size_t last = 0;
    // With 200 characters, a limit of 160 and a hit at 100, first is 60 and only 140 characters
    // remain. The window moves back to 41, giving 159 characters and one "…".
    if (first > 0 && length - first <= max_chars - 1) {
        first = length - (max_chars - 1); // the end is reached: fill from further back
        last = length;
    } else {
        // With 300 characters and a hit at 50, the window is 10 to 168: 158 characters and a "…"
        // at both ends make 160. From the start of the text only one sign is needed, so 159
        // characters fit.
        last = std::min(length, first + (first > 0 ? max_chars - 2 : max_chars - 1));
    }
    std::string out = first > 0 ? "…" : "";
    // Marking comes after the cut, so tags do not count towards max_chars and cannot be cut in
    // half. A hit that crosses the edge of the window stays unmarked.
    out.append(marked(text.substr(starts[first], starts[last] - starts[first]), folded_query));
    if (last < length)
        out.append("…");
    return out;
}

} // namespace zev::server::api
