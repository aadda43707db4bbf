/*
 * Pulls what handlers need out of one request: its origin, query values, caller and JSON body. A
 * body goes through read_json_object first, and text_field or required_text then take single
 * values from the parsed object. Bad input comes back as a variant or optional holding a ready
 * error response, or the key's name, so a handler can return it directly. user() throws instead,
 * since set_user has to run before it.
 */
#include "http/request_context.h"

#include "http/response.h"

#include <algorithm>
#include <boost/url.hpp>
#include <stdexcept>

namespace zev::server {

bool posted_from_own_page(const request_context &ctx) {
    const auto origin = ctx.req[http::field::origin];
    if (origin.empty())
        return true;
    const auto host = ctx.req[http::field::host];
    if (host.empty())
        return false;
    const std::string own_host(host);
    return origin == "http://" + own_host || origin == "https://" + own_host;
}

std::optional<std::string> request_context::query(std::string_view key) const {
    const auto target = std::string_view(req.target().data(), req.target().size());
    if (target.find('?') == std::string_view::npos)
        return std::nullopt;
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed)
        return std::nullopt;
    // The first parameter with this key wins. "?a" without "=" gives an empty string, so nullopt
    // means an absent key or a target that does not parse.
    for (const auto &param : parsed->params()) {
        if (param.key == key)
            return param.has_value ? param.value : std::string();
    }
    return std::nullopt;
}

const store::user_record &request_context::user() const {
    if (!user_)
        throw std::logic_error("route " + std::string(route_pattern) + " reads the user but is not declared signed_in");
    return *user_;
}

void request_context::set_user(store::user_record user) {
    // Must come before the move, which may leave user.id empty.
    log_user = user.id;
    user_ = std::move(user);
}

bool is_json_content_type(std::string_view content_type) {
    constexpr std::string_view json = "application/json";
    if (content_type.size() < json.size() || !beast::iequals(content_type.substr(0, json.size()), json))
        return false;
    const auto rest = content_type.substr(json.size());
    // Only blanks or a ";" may follow the type: "application/json ; x=1" passes,
    // "application/jsonp" leaves "p" and fails.
    const auto first = rest.find_first_not_of(" \t");
    return first == std::string_view::npos || rest[first] == ';';
}

std::variant<boost::json::object, response> read_json_object(const request_context &ctx) {
    if (!is_json_content_type(ctx.req[http::field::content_type]))
        return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE",
                              "Тело запроса должно быть application/json");
    // Checked before parsing, so an oversized body costs no parse; a body of exactly the limit
    // still passes.
    if (ctx.req.body().size() > ctx.max_json_body_bytes)
        return error_response(http::status::payload_too_large, "TOO_LARGE");
    boost::system::error_code ec;
    auto value = boost::json::parse(ctx.req.body(), ec);
    if (ec || !value.is_object())
        return error_response(http::status::bad_request, "INVALID_INPUT",
                              "Тело запроса должно быть JSON-объектом");
    return std::move(value.as_object());
}

std::variant<std::optional<std::string>, field_error> text_field(const boost::json::object &body,
                                                                 std::string_view key) {
    const auto *value = body.if_contains(key);
    // An explicit null counts as absent, not as a wrong type.
    if (!value || value->is_null())
        return std::optional<std::string>{};
    if (!value->is_string())
        return field_error{std::string(key)};
    return std::optional<std::string>{std::string(value->as_string())};
}

std::variant<std::string, response> required_text(const boost::json::object &body, std::string_view key) {
    auto field = text_field(body, key);
    const auto *value = std::get_if<std::optional<std::string>>(&field);
    // A wrong type leaves no optional in the variant and an absent key leaves an empty one; both
    // get the same answer. An empty string passes.
    if (!value || !*value)
        return invalid_input(key);
    return **value;
}

response invalid_input(std::string_view key) {
    return error_response(http::status::bad_request, "INVALID_INPUT", "Неверное поле: " + std::string(key));
}

response unknown_key(std::string_view key) {
    // The key is the client's own text, so at most 64 bytes of it are echoed.
    return error_response(http::status::bad_request, "INVALID_INPUT",
                          "Неизвестный ключ: " + std::string(key.substr(0, 64)));
}

std::optional<response> refuse_unknown_keys(const boost::json::object &body,
                                            std::initializer_list<std::string_view> known) {
    for (const auto &[key, value] : body) {
        if (std::find(known.begin(), known.end(), std::string_view(key)) == known.end())
            return unknown_key(key);
    }
    return std::nullopt;
}

} // namespace zev::server
