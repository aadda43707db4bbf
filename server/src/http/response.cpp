/*
 * Builds the service's answers with their headers already set. The JSON helpers all end in
 * json_response, so its caching and sniffing headers reach errors and rate limits too. The page
 * and 204 builders set their own headers, and iso_time formats timestamps separately.
 */
#include "http/response.h"

#include <cstdio>
#include <ctime>

namespace zev::server {

response json_response(http::status status, const boost::json::value &body, unsigned version) {
    response res{status, version};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    res.body() = boost::json::serialize(body);
    // Derives Content-Length from the body, so it has to follow the body assignment.
    res.prepare_payload();
    return res;
}

response error_response(http::status status, std::string_view code, std::string_view message) {
    boost::json::object body{{"error", code}};
    if (!message.empty())
        body["message"] = message;
    return json_response(status, body);
}

response ok_response() {
    return json_response(http::status::ok, boost::json::object{{"ok", true}});
}

response no_content_response() {
    response res{http::status::no_content, 11};
    res.set(http::field::cache_control, "no-store");
    res.prepare_payload();
    return res;
}

response stand_in_page_response(http::status status, std::string body, unsigned version) {
    response res{status, version};
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    // Not "no-referrer": that makes the browser post the page's forms with "Origin: null", and
    // the stand-in could no longer tell its own page from any other.
    res.set("Referrer-Policy", "same-origin");
    // Inline styles are the one exception to 'none'. Forms still post, because default-src does
    // not govern form-action.
    res.set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

response rate_limited_response() {
    auto res = error_response(http::status::too_many_requests, "RATE_LIMIT",
                              "Слишком много попыток, подождите минуту");
    // In seconds, matching the minute named in the message. Adding a header now leaves the
    // prepared Content-Length correct.
    res.set(http::field::retry_after, "60");
    return res;
}

std::string iso_time(std::int64_t ms) {
    // Splits whole seconds from the milliseconds: 1500 becomes second 1 and remainder 500, giving
    // 1970-01-01T00:00:01.500Z.
    const auto seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(ms % 1000));
    return buffer;
}

} // namespace zev::server
