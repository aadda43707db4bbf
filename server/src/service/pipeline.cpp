#include "service/pipeline.h"

#include "api/admin_access.h"
#include "app/app_context.h"
#include "http/cors.h"
#include "http/response.h"
#include "http/static_files.h"
#include "http/version_gate.h"

#include <chrono>
#include <iostream>
#include <sstream>

namespace zev::server {
namespace {

bool is_test_path(std::string_view path) {
    return path == "/__test" || path.starts_with("/__test/");
}

bool is_loopback_listener(const app_context &app) {
    beast::error_code ec;
    const auto address = net::ip::make_address(app.config.listen_address, ec);
    return !ec && address.is_loopback();
}

// Test controls are for the test process, not for pages: they need a JSON content type
// (which a page cannot send cross-origin without a preflight) and refuse foreign origins.
std::optional<response> check_test_control_request(const request &req, const app_context &app) {
    const auto origin = req[http::field::origin];
    if (!origin.empty() && !origin_allowed(app.config, origin))
        return error_response(http::status::forbidden, "FORBIDDEN");
    if (req.method() != http::verb::get && req.method() != http::verb::delete_ &&
        !is_json_content_type(req[http::field::content_type]))
        return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE");
    return std::nullopt;
}

// The bearer token of the request, checked; the failure to answer with otherwise.
std::optional<response> authenticate(request_context &ctx) {
    const auto header = ctx.req[http::field::authorization];
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || !beast::iequals(header.substr(0, scheme.size()), scheme))
        return error_response(http::status::unauthorized, "AUTH_REQUIRED");
    auto user = ctx.app.user_of_token(header.substr(scheme.size()));
    if (!user)
        return error_response(http::status::unauthorized, "INVALID_TOKEN");
    ctx.set_user(std::move(*user));
    return std::nullopt;
}

// The route's access level, checked before its handler runs.
std::optional<response> check_access(access level, request_context &ctx) {
    auto &app = ctx.app;
    switch (level) {
    case access::anyone:
        return std::nullopt;
    case access::signed_in:
        return authenticate(ctx);
    case access::administrator:
        return authorize_administrator(ctx);
    case access::test_mode:
        if (!app.config.test_mode || !is_loopback_listener(app))
            return error_response(http::status::not_found, "NOT_FOUND");
        return check_test_control_request(ctx.req, app);
    case access::loopback:
        if (!is_loopback_listener(app))
            return error_response(http::status::not_found, "NOT_FOUND");
        return std::nullopt;
    }
    return error_response(http::status::internal_server_error, "INTERNAL");
}

response fault_response(const fault &f) {
    response res{static_cast<http::status>(*f.status), 11};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.body() = f.body.value_or(*f.status >= 500 ? R"({"error":"INTERNAL"})" : R"({"error":"INJECTED"})");
    res.prepare_payload();
    return res;
}

net::awaitable<response> route(request_context &ctx) {
    auto found = ctx.app.routes.find(ctx.req.method(), ctx.path);
    if (found.handler) {
        ctx.params = std::move(found.params);
        ctx.route_pattern = found.pattern;
        if (auto refused = check_access(found.level, ctx))
            co_return std::move(*refused);
        auto res = co_await (*found.handler)(ctx);
        co_return res;
    }
    if (found.method_mismatch)
        co_return error_response(http::status::method_not_allowed, "METHOD_NOT_ALLOWED");
    if (is_reserved_path(ctx.path))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    co_return static_file_response(ctx.req, ctx.app.config.web_root, ctx.path);
}

// A fault the test controls injected for this request, if any.
net::awaitable<std::optional<outcome>> injected_fault(request_context &ctx) {
    auto &app = ctx.app;
    if (auto f = app.faults.take(ctx.req.method_string(), ctx.path)) {
        if (f->delay.count() > 0) {
            net::steady_timer timer(co_await net::this_coro::executor, f->delay);
            co_await timer.async_wait(net::as_tuple(net::use_awaitable));
        }
        if (f->drop)
            co_return outcome{{}, outcome::action::drop};
        if (f->hang)
            co_return outcome{{}, outcome::action::hang};
        if (f->status)
            co_return outcome{fault_response(*f)};
    }
    if (auto forced = app.faults.forced_version();
        forced && ctx.path.starts_with("/api/") && ctx.path != "/api/client/requirements") {
        // The forced "required" answer carries no minimum, as a server that only knows the
        // header is missing would send.
        if (!forced->min_version)
            co_return outcome{error_response(http::status::upgrade_required, forced->code)};
        co_return outcome{version_block_response(forced->code, *forced->min_version, app.update_url())};
    }
    co_return std::nullopt;
}

net::awaitable<outcome> answer(request_context &ctx) {
    auto &app = ctx.app;
    auto &req = ctx.req;
    if (is_preflight(req))
        co_return outcome{preflight_response(req, app.config)};

    // Test controls pass no fault and no version gate: they are how tests undo both.
    if (is_test_path(ctx.path)) {
        if (!app.config.test_mode)
            co_return outcome{error_response(http::status::not_found, "NOT_FOUND")};
        auto res = co_await route(ctx);
        co_return outcome{std::move(res)};
    }

    if (app.config.test_mode && ctx.path != "/ws") {
        auto fault = co_await injected_fault(ctx);
        if (fault)
            co_return std::move(*fault);
    }

    if (!is_version_exempt(ctx.path)) {
        if (auto blocked =
                check_client_version(req, app.min_client_version(), [&app] { return app.update_url(); }))
            co_return outcome{std::move(*blocked)};
    }
    // GCC 12 mishandles a co_await inside a braced initializer; keep it a statement.
    auto res = co_await route(ctx);
    co_return outcome{std::move(res)};
}

// One line per request. Patterns, not paths: signed links carry their signature in the path.
void log_request(const request_context &ctx, unsigned status, std::chrono::steady_clock::duration took) {
    const std::string_view shown = !ctx.route_pattern.empty()   ? std::string_view(ctx.route_pattern)
                                   : is_reserved_path(ctx.path) ? std::string_view("(unrouted)")
                                                                : std::string_view("(web app)");
    // One write per line: every thread logs, and pieces of lines must not interleave.
    std::ostringstream line;
    line << ctx.req.method_string() << " " << shown << " " << status << " "
         << (ctx.log_user.empty() ? "-" : ctx.log_user) << " "
         << std::chrono::duration_cast<std::chrono::microseconds>(took).count() / 1000.0 << "ms\n";
    std::clog << line.str() << std::flush;
}

std::string path_of(const request &req) {
    const auto target = std::string_view(req.target().data(), req.target().size());
    return std::string(target.substr(0, target.find_first_of("?#")));
}

} // namespace

net::awaitable<outcome> handle_request(request &req, app_context &app, std::string remote_address) {
    const auto started = std::chrono::steady_clock::now();
    request_context ctx(req, app, path_of(req), std::move(remote_address), app.config.limits.max_json_body_bytes);
    outcome out;
    try {
        out = co_await answer(ctx);
    } catch (const std::exception &error) {
        std::cerr << "error " << req.method_string() << " " << ctx.route_pattern << ": " << error.what()
                  << "\n";
        out = outcome{error_response(http::status::internal_server_error, "INTERNAL")};
    }
    if (out.next == outcome::action::send) {
        out.res.version(req.version());
        out.res.keep_alive(req.keep_alive());
        if (!is_preflight(req))
            apply_cors(req, out.res, app.config, ctx.path == "/health");
        // HEAD runs the GET route; the answer keeps its length but never its body.
        if (req.method() == http::verb::head && !out.res.body().empty()) {
            const auto size = out.res.body().size();
            out.res.body().clear();
            out.res.content_length(size);
        }
    }
    if (app.config.log_requests)
        log_request(ctx, out.res.result_int(), std::chrono::steady_clock::now() - started);
    co_return out;
}

} // namespace zev::server
