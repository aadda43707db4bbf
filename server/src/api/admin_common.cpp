/*
 * Reads and checks the fields that administrator requests have in common. Each check gives either
 * the usable value or a finished error response, which the handler returns as it is; input errors
 * carry the field's key.
 */
#include "api/admin_common.h"

#include "api/account_rules.h"
#include "app/app_context.h"
#include "http/response.h"

#include <algorithm>
#include <cctype>

namespace zev::server::api {
namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "Да" is four
// bytes and counts as 2.
std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    return count;
}

} // namespace

std::variant<std::string, response> admin_text_value(std::string_view text, std::string_view key) {
    // Trimming serves only the test for blank text; the text is returned with its outer spaces,
    // and they count toward the limit.
    if (trimmed(text).empty() || code_points(text) > max_admin_text_chars)
        return error_response(http::status::bad_request, "INVALID_INPUT", key);
    return std::string(text);
}

std::variant<std::string, response> admin_text(const boost::json::object &body, std::string_view key) {
    const auto *value = body.if_contains(key);
    if (!value || !value->is_string())
        return error_response(http::status::bad_request, "INVALID_INPUT", key);
    return admin_text_value(value->as_string(), key);
}

std::variant<store::user_record, response> named_person(app_context &app, const boost::json::object &body,
                                                        std::string_view key) {
    const auto *value = body.if_contains(key);
    if (!value || !value->is_string())
        return error_response(http::status::bad_request, "INVALID_INPUT", key);
    // The name as typed must already be a user name: dropping characters could name someone else.
    const auto username = normalize_username(value->as_string());
    auto typed = trimmed(value->as_string());
    // Lower-casing means capital letters alone do not cause a refusal. The unsigned char parameter
    // matters, because tolower is undefined for negative values.
    std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
    if (username.empty() || username != typed)
        return error_response(http::status::bad_request, "INVALID_INPUT", key);
    auto user =
        app.db.read([&](store::connection &db) { return store::find_user_by_username(db, username); });
    // Bots and deleted accounts get the same answer as an unknown name.
    if (!user || user->is_bot || user->deleted)
        return error_response(http::status::not_found, "USER_NOT_FOUND", "Пользователь не найден");
    return std::move(*user);
}

} // namespace zev::server::api
