/*
 * Turns raw account input into the form the callers look up and compare, and tests its shape,
 * keeping no state. An e-mail should be normalized before it is tested, because the test refuses
 * blanks instead of removing them. An empty user name stands for refusal.
 */
#include "api/account_rules.h"

#include <cctype>

namespace zev::server::api {
namespace {

bool is_blank(unsigned char c) {
    return std::isspace(c) != 0;
}

} // namespace

std::string trimmed(std::string_view text) {
    while (!text.empty() && is_blank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::string normalize_email(std::string_view text) {
    auto out = trimmed(text);
    for (auto &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_email_form(std::string_view email) {
    if (email.empty() || email.size() > 254)
        return false;
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
        return false;
    for (char c : email) {
        if (is_blank(static_cast<unsigned char>(c)))
            return false;
    }
    const auto domain = email.substr(at + 1);
    // The search starts at index 1, so ".com" has no dot that counts, while "b.c" finds it at 1
    // and passes as 2 < 3.
    const auto dot = domain.find('.', 1);
    return dot != std::string_view::npos && dot + 1 < domain.size();
}

std::string normalize_username(std::string_view text) {
    std::string out;
    // Other characters are dropped, not refused: "Anna-K" becomes "annak".
    for (char raw : trimmed(text)) {
        const auto c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            out.push_back(c);
    }
    if (out.empty() || out.size() > 16)
        return {};
    return out;
}

bool password_length_ok(std::string_view password) {
    std::size_t code_points = 0;
    for (char c : password) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "пароль12" is 14
        // bytes but 8 characters.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++code_points;
    }
    return code_points >= 8 && code_points <= 256;
}

} // namespace zev::server::api
