/*
 * Reads optional keys of a JSON body as a flag, a text or a list of texts. The result holds either
 * an optional, empty when the key gave nothing, or a finished refusal, which ZEV_BODY_FIELD
 * unpacks in a handler.
 */
#include "api/body_fields.h"

namespace zev::server::api {

body_field<bool> bool_field(const boost::json::object &body, std::string_view key) {
    const auto *value = body.if_contains(key);
    if (!value || value->is_null())
        return std::optional<bool>{};
    if (!value->is_bool())
        return invalid_input(key);
    return std::optional<bool>{value->as_bool()};
}

body_field<std::string> string_field(const boost::json::object &body, std::string_view key) {
    auto field = text_field(body, key);
    // text_field has an error type of its own; it becomes the usual refusal here, so the three
    // readers fail alike.
    if (std::holds_alternative<field_error>(field))
        return invalid_input(key);
    return std::get<std::optional<std::string>>(std::move(field));
}

body_field<std::vector<std::string>> string_array_field(const boost::json::object &body, std::string_view key,
                                                        std::size_t max_items) {
    const auto *value = body.if_contains(key);
    if (!value || value->is_null())
        return std::optional<std::vector<std::string>>{};
    // The limit itself is allowed: with the default of 1000, 1000 items pass and 1001 refuse the
    // key before anything is copied.
    if (!value->is_array() || value->as_array().size() > max_items)
        return invalid_input(key);
    std::vector<std::string> out;
    for (const auto &item : value->as_array()) {
        if (!item.is_string())
            return invalid_input(key);
        out.emplace_back(item.as_string());
    }
    return std::optional<std::vector<std::string>>{std::move(out)};
}

} // namespace zev::server::api
