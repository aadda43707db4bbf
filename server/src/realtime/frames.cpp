/*
 * Checks and builds the JSON envelope of realtime messages, and holds helpers for Base64 and for
 * comparing secrets. parse_client_frame turns incoming text into a client_frame or nothing, and
 * serialize_frame wraps an outgoing payload. The functions share no state, so a call depends on
 * its arguments alone.
 */
#include "realtime/frames.h"

#include <array>
#include <cctype>
#include <cmath>
#include <sodium.h>

namespace zev::server::realtime {

bool is_uuid_text(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::optional<client_frame> parse_client_frame(std::string_view text) {
    boost::system::error_code ec;
    auto value = boost::json::parse(text, ec);
    if (ec || !value.is_object())
        return std::nullopt;
    auto &object = value.as_object();
    const auto *v = object.if_contains("v");
    const auto *type = object.if_contains("type");
    const auto *id = object.if_contains("id");
    const auto *ts = object.if_contains("ts");
    const auto *payload = object.if_contains("payload");
    // The version is compared as a double, so 1 and 1.0 both pass, while the string "1" does not.
    if (!v || !v->is_number() || v->to_number<double>() != 1.0)
        return std::nullopt;
    if (!type || !type->is_string() || type->as_string().empty() || type->as_string().size() > 128)
        return std::nullopt;
    if (!id || !id->is_string() || !is_uuid_text(id->as_string()))
        return std::nullopt;
    if (!ts || !ts->is_number())
        return std::nullopt;
    const double when = ts->to_number<double>();
    if (!std::isfinite(when) || when < 0)
        return std::nullopt;
    if (!payload || !payload->is_object())
        return std::nullopt;
    // type and id are copied, and payload is moved out of the parsed value, which ends with this
    // call. The key is known to exist, so the lookup inserts nothing.
    return client_frame{std::string(type->as_string()), std::string(id->as_string()), when,
                        std::move(object["payload"].as_object())};
}

std::string serialize_frame(std::string_view type, const boost::json::object &payload, std::string_view id,
                            std::int64_t ts_ms) {
    boost::json::object frame{{"v", 1}, {"type", type}, {"id", id}, {"ts", ts_ms}, {"payload", payload}};
    return boost::json::serialize(frame);
}

std::string base64_encode(const unsigned char *data, std::size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the NUL: 32 bytes need 44 characters plus one, so out shrinks from
    // 45 to 44.
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    // An upper bound that also covers an incomplete last group: 44 characters reserve 36 bytes and
    // decode to at most 33.
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char *end = nullptr;
    // Given an end pointer, libsodium reports where it stopped instead of failing on trailing
    // characters, so the text is valid only if end reaches its last byte. With no characters to
    // ignore, spaces and line breaks are refused too.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

bool same_secret_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Two empty texts are equal without handing their possibly null pointers to sodium_memcmp.
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace zev::server::realtime
