#include "http/response.h"

namespace zev::server {

response json_response(http::status status, const boost::json::value &body, unsigned version)
{
    response res{status, version};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    res.body() = boost::json::serialize(body);
    res.prepare_payload();
    return res;
}

response error_response(http::status status, std::string_view code, std::string_view message)
{
    boost::json::object body{{"error", code}};
    if (!message.empty())
        body["message"] = message;
    return json_response(status, body);
}

response ok_response() { return json_response(http::status::ok, boost::json::object{{"ok", true}}); }

} // namespace zev::server
