/*
 * Prepares text for message search: it picks the words worth matching out of a stored body, folds
 * letter case and counts characters. searchable_text treats the body as a JSON envelope and falls
 * back to the raw text when it is not one. folded_case walks UTF-8 one character at a time through
 * decode_at, lower_of and append_utf8. Extraction does not fold case, so a caller needs both
 * steps. No state is shared between calls.
 */
#include "api/search_text.h"

#include <boost/json.hpp>

namespace zev::server::api {
namespace {

// One decoded character and its length in bytes; a byte that starts no valid sequence comes
// back as itself with length 1 and `valid` false.
struct decoded {
    // Stays 0 for an invalid byte; folded_case then copies the source byte itself.
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

// `at` must lie inside the text. The lead byte's high bits give the length and each following byte
// adds six bits: for "П", bytes D0 9F, 0x10 shifted left by six and joined with 0x1F gives 0x41F.
decoded decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text counts as invalid, which keeps the loop below from
    // reading past it.
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length, true};
}

// The reverse of decode_at: 0x43F ("п") splits into 0x10 and 0x3F and is written as D0 BF.
void append_utf8(std::string &out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The scripts the users write in: upper-case blocks map by a fixed offset, the extended Latin
// and Cyrillic blocks pair each capital with the small letter after it.
char32_t lower_of(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    // 0xD7 is the multiplication sign, which has no small form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Capitals are even in most of this block, so c | 1 gives the small letter (0x104 to 0x105).
    // In 0x139–0x148 and 0x179–0x17E they are odd, so one is added (0x141 to 0x142). Without the
    // exclusions, 0x130 would become the dotless ı and 0x138 the capital Ĺ.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178)
        return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? ((c & 1) ? c + 1 : c) : (c | 1);
    // The small ÿ lies in the Latin-1 block, away from its capital.
    if (c == 0x178)
        return 0xFF;
    // 0x3A2 is an unassigned gap among the Greek capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    // This row sits 0x50 below its small letters: "Ё" 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    // The ranges step over 0x482–0x489, which are signs and combining marks, and 0x4C0–0x4CF,
    // where capitals are not the even half of each pair.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return c | 1;
    return c;
}

std::string string_member(const boost::json::object &object, std::string_view key) {
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

} // namespace

std::string folded_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto one = decode_at(utf8, at);
        if (one.valid)
            append_utf8(out, lower_of(one.code));
        else
            out.push_back(utf8[at]);
        at += one.length;
    }
    return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the 12 bytes of "Привет"
// count as 6. Nothing is validated: a stray continuation byte adds nothing.
std::size_t code_point_count(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string searchable_text(std::string_view body) {
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(body, ec);
    // A plain message such as "42" is valid JSON but not an object, so it too is searched as it
    // stands.
    if (ec || !parsed.is_object())
        return std::string(body);
    const auto &envelope = parsed.as_object();
    const auto *type = envelope.if_contains("content_type");
    if (!type || !type->is_string())
        return std::string(body);
    if (type->as_string() == "reaction" || type->as_string() == "deleted")
        return {};
    // A payment card is found by its purpose, its state and its amount ("500.00 RUB").
    if (type->as_string() == "payment") {
        const auto *meta = envelope.if_contains("meta");
        if (!meta || !meta->is_object())
            return {};
        const auto &m = meta->as_object();
        std::string text = string_member(m, "purpose") + " " + string_member(m, "status");
        if (const auto *amount = m.if_contains("amount_minor"); amount && amount->is_int64()) {
            const auto minor = amount->as_int64();
            // Adding 100 and dropping the first digit keeps the leading zero: 50005 leaves 5, then
            // "105", then "05", for "500.05".
            const auto kopecks = std::to_string(minor % 100 + 100).substr(1);
            text += " " + std::to_string(minor / 100) + "." + kopecks + " " + string_member(m, "currency");
        }
        return text;
    }
    // Types without a rule of their own also arrive here and yield their body, or empty text if it
    // is missing or not a string.
    auto text = string_member(envelope, "body");
    const auto *attachments = envelope.if_contains("attachments");
    if (type->as_string() == "file" && attachments && attachments->is_array()) {
        for (const auto &attachment : attachments->as_array()) {
            if (!attachment.is_object())
                continue;
            // A line break keeps a caption's end and a file name's start from joining into a
            // match that neither holds.
            text += '\n';
            text += string_member(attachment.as_object(), "filename");
        }
    }
    return text;
}

} // namespace zev::server::api
