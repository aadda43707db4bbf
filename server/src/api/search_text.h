#pragma once

// What the workspace search compares: the searchable text of a stored message body, and letter
// case folded away on both sides so "Привет" finds "ПРИВЕТ".

#include <string>
#include <string_view>

namespace zev::server::api {

// Lower case for the Latin, Greek and Cyrillic letters; every other character, and bytes that
// are not UTF-8, stay as they are.
[[nodiscard]] std::string folded_case(std::string_view utf8);

// Raw text as it stands; of an envelope its body (a picture's or file's caption) and the names of
// its files; nothing for reactions and deleted messages, which no search should find.
[[nodiscard]] std::string searchable_text(std::string_view body);

// Characters, not bytes, as a query's length is judged.
[[nodiscard]] std::size_t code_point_count(std::string_view utf8);

} // namespace zev::server::api
