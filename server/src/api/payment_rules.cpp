/*
 * Checks the values payment requests carry and writes kopecks as display text, in free functions
 * that keep no state between calls. Input that breaks a rule comes back as nothing, false or an
 * error value, and the answer to the client is left to the caller. Character tests look at single
 * bytes, so the bytes of a Cyrillic letter in UTF-8 (0x80 and up) never count as control
 * characters. Lengths are bytes too, except for a purpose, which is counted in code points. The
 * workspace look-up builds on the slug function, and both compare trimmed, case-folded text.
 */
#include "api/payment_rules.h"

#include "api/account_rules.h"
#include "api/search_text.h"

#include <algorithm>
#include <cmath>

namespace zev::server::api {
namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool has_blank_or_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || is_control(static_cast<unsigned char>(c)); });
}

// Checks the 8-4-4-4-12 shape: 36 characters, dashes at 8, 13, 18 and 23, hex digits of either
// case elsewhere. Version and variant digits are not looked at.
bool is_uuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

std::optional<std::int64_t> whole_number(const boost::json::value &value, std::int64_t min,
                                         std::int64_t max) {
    std::int64_t whole = 0;
    if (value.is_int64()) {
        whole = value.as_int64();
    } else if (value.is_uint64()) {
        // Compared while still unsigned: a number above the signed range would turn negative in
        // the cast below and slip under max.
        if (value.as_uint64() > static_cast<std::uint64_t>(max))
            return std::nullopt;
        whole = static_cast<std::int64_t>(value.as_uint64());
    } else if (value.is_double()) {
        const double d = value.as_double();
        // The range is tested before the cast, because converting a double that does not fit the
        // integer type is undefined behaviour. 5.0 equals its floor and goes on; 5.5, NaN and
        // infinity stop here.
        if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(min) ||
            d > static_cast<double>(max))
            return std::nullopt;
        whole = static_cast<std::int64_t>(d);
    } else {
        return std::nullopt;
    }
    if (whole < min || whole > max)
        return std::nullopt;
    return whole;
}

std::optional<std::string> valid_purpose(std::string_view raw) {
    auto text = trimmed(raw);
    const auto length = code_point_count(text);
    if (length == 0 || length > max_purpose_code_points)
        return std::nullopt;
    // Runs on the trimmed text, so what is refused here is a control character left after
    // trimming, such as a line break between two words.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return is_control(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return text;
}

bool is_contact_email(std::string_view text) {
    if (text.size() < 3 || text.size() > 254 || has_blank_or_control(text))
        return false;
    const auto at = text.find('@');
    // Exactly one "@" with something on both sides: "a@b" passes, "@b", "a@" and "a@b@c" do not.
    return at != std::string_view::npos && at > 0 && at + 1 < text.size() &&
           text.find('@', at + 1) == std::string_view::npos;
}

bool is_contact_phone(std::string_view text) {
    if (text.empty() || text.size() > 32)
        return false;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "+7 (900) 123-45-67" has 11 digits in 18 characters and passes. A "+" counts only as the
        // very first character, so " +7..." is refused.
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!(c == '+' && i == 0) && c != ' ' && c != '-' && c != '(' && c != ')')
            return false;
    }
    return digits >= 5 && digits <= 15;
}

std::optional<std::string> slash_username(std::string_view raw) {
    // Drops a single "@": "@@anna" keeps one and fails the character test, and a lone "@" leaves
    // an empty name, which is refused.
    if (raw.starts_with('@'))
        raw.remove_prefix(1);
    if (raw.empty() || raw.size() > 32)
        return std::nullopt;
    const bool fits = std::all_of(raw.begin(), raw.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!fits)
        return std::nullopt;
    return std::string(raw);
}

std::string workspace_slug(std::string_view name) {
    const auto folded = folded_case(trimmed(name));
    std::string slug;
    bool in_blank = false;
    for (const char c : folded) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank) {
            in_blank = true;
            continue;
        }
        // The dash is written when the next visible character arrives, so a run of blanks gives
        // one dash and blanks at either end give none: "My  Shop" becomes "my-shop".
        if (in_blank && !slug.empty())
            slug += '-';
        in_blank = false;
        slug += c;
    }
    return slug;
}

std::variant<std::string, workspace_ref_error>
resolve_workspace_ref(const std::vector<named_workspace> &workspaces, std::string_view raw) {
    const auto ref = trimmed(raw);
    if (ref.empty())
        return workspace_ref_error::not_found;
    if (is_uuid(ref)) {
        // The ref is lowered but the stored id is compared as it is, so this match relies on ids
        // being stored in lower case. A UUID that matches no id still goes on to the name search,
        // as a name may look like one.
        const auto wanted = lower_ascii(ref);
        for (const auto &w : workspaces) {
            if (w.id == wanted)
                return w.id;
        }
    }
    const auto folded = folded_case(ref);
    std::optional<std::string> found;
    for (const auto &w : workspaces) {
        // A workspace matching by both name and slug counts once. Two different ones, say "My
        // Shop" and "my-shop" for the ref "my-shop", make the ref ambiguous rather than letting
        // list order decide.
        if (folded_case(trimmed(w.name)) != folded && workspace_slug(w.name) != folded)
            continue;
        if (found)
            return workspace_ref_error::ambiguous;
        found = w.id;
    }
    if (!found)
        return workspace_ref_error::not_found;
    return *found;
}

bool is_stored_url(std::string_view text) {
    if (text.size() > 2048 || has_blank_or_control(text))
        return false;
    const auto lower = lower_ascii(text.substr(0, 8));
    const auto rest = lower.starts_with("https://")  ? text.substr(8)
                      : lower.starts_with("http://") ? text.substr(7)
                                                     : std::string_view{};
    return !rest.empty() && rest.front() != '/';
}

std::string russian_amount(std::int64_t amount_minor) {
    const bool negative = amount_minor < 0;
    const auto magnitude = negative ? -amount_minor : amount_minor;
    auto whole = std::to_string(magnitude / 100);
    // Groups of three from the right, joined by a no-break space, from five digits on: the way
    // the client's Russian number format writes them.
    if (whole.size() >= 5) {
        // Going from right to left keeps the positions still to come valid, though each separator
        // takes two bytes: "1000000" gets one at 4, then one at 1.
        for (auto at = static_cast<std::ptrdiff_t>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<std::size_t>(at), "\u00A0");
    }
    std::string text = (negative ? "-" : "") + whole;
    if (const auto kopecks = magnitude % 100; kopecks != 0) {
        text += ',';
        text += static_cast<char>('0' + kopecks / 10);
        // A trailing zero is dropped but a leading one stays: 50 kopecks give ",5" and 5 give
        // ",05".
        if (kopecks % 10 != 0)
            text += static_cast<char>('0' + kopecks % 10);
    }
    return text;
}

} // namespace zev::server::api
