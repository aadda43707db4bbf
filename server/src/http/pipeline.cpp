/*
 * Turns one parsed request into an outcome: a response to send, or an order to drop or hang the
 * connection. handle_request builds the context and lets answer choose in a fixed order:
 * preflight, test controls, injected faults and forced version blocks, the client version check,
 * and at last the route. Afterwards it applies what all sent responses share, namely HTTP version,
 * keep-alive, CORS and HEAD handling, and writes the log line. The context is shared by all steps,
 * so what routing stores in it is still there for logging, even after an exception.
 */
#include "http/pipeline.h"

#include "http/app.h"
#include "http/cors.h"
#include "http/response.h"
#include "http/static_files.h"
#include "http/version_gate.h"

#include <chrono>
#include <iostream>

namespace zev::server {
namespace {

// The slash in the prefix keeps a path like /__testing out.
bool is_test_path(std::string_view path) { return path == "/__test" || path.starts_with("/__test/"); }

// Test controls are for the test process, not for pages: they need a JSON content type
// (which a page cannot send cross-origin without a preflight) and refuse foreign origins.
std::optional<response> check_test_control_request(const request &req, const app_context &app)
{
    const auto origin = req[http::field::origin];
    // A request without an Origin header passes, as clients other than browsers usually send none.
    if (!origin.empty() && !origin_allowed(app.config, origin))
        return error_response(http::status::forbidden, "FORBIDDEN");
    if (req.method() != http::verb::get && req.method() != http::verb::delete_) {
        const auto type = req[http::field::content_type];
        // Compared as a prefix so that parameters such as a charset may follow.
        if (!type.starts_with("application/json"))
            return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE");
    }
    return std::nullopt;
}

response fault_response(const fault &f)
{
    // The status must be set; answer calls this only after checking it. Without a body of its own,
    // a 503 says INTERNAL and a 404 says INJECTED.
    response res{static_cast<http::status>(*f.status), 11};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.body() = f.body.value_or(*f.status >= 500 ? R"({"error":"INTERNAL"})" : R"({"error":"INJECTED"})");
    res.prepare_payload();
    return res;
}

net::awaitable<response> route(request_context &ctx)
{
    const auto found = ctx.app.routes.find(ctx.req.method(), ctx.path);
    if (found.handler) {
        // Set before the handler runs: it may need the parameters, and the pattern must be known
        // for the log if it throws.
        ctx.params = found.params;
        ctx.route_pattern = std::string(found.pattern);
        auto res = co_await (*found.handler)(ctx);
        co_return res;
    }
    if (found.method_mismatch)
        co_return error_response(http::status::method_not_allowed, "METHOD_NOT_ALLOWED");
    // Reserved paths stop here with a JSON 404, so a mistyped one does not fall through to the
    // static files.
    if (is_reserved_path(ctx.path))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    co_return static_file_response(ctx.req, ctx.app.config.web_root, ctx.path);
}

net::awaitable<outcome> answer(request_context &ctx)
{
    auto &app = ctx.app;
    auto &req = ctx.req;
    if (is_preflight(req))
        co_return outcome{preflight_response(req, app.config)};

    // Handled before the fault lookup: a fault with an empty prefix fits every path, and it would
    // otherwise hit the test controls too.
    if (is_test_path(ctx.path)) {
        if (!app.config.test_mode)
            co_return outcome{error_response(http::status::not_found, "NOT_FOUND")};
        if (auto refused = check_test_control_request(req, app))
            co_return outcome{std::move(*refused)};
        auto res = co_await route(ctx);
        co_return outcome{std::move(res)};
    }

    if (app.config.test_mode && ctx.path != "/ws") {
        const auto method = std::string(req.method_string());
        if (auto f = app.faults.take(method, ctx.path)) {
            // The delay comes before the other effects and combines with them. A fault with only a
            // delay falls through to the checks below and gets its normal answer, late. The timer
            // suspends this coroutine without blocking the thread.
            if (f->delay.count() > 0) {
                net::steady_timer timer(co_await net::this_coro::executor, f->delay);
                co_await timer.async_wait(net::as_tuple(net::use_awaitable));
            }
            // When several effects are set, drop wins over hang, and hang over status.
            if (f->drop)
                co_return outcome{{}, outcome::action::drop};
            if (f->hang)
                co_return outcome{{}, outcome::action::hang};
            if (f->status)
                co_return outcome{fault_response(*f)};
        }
        // Applies to API paths only, and leaves the requirements path answering even while a block
        // is forced.
        if (auto forced = app.faults.forced_version(); forced && ctx.path.starts_with("/api/") &&
                                                       ctx.path != "/api/client/requirements") {
            const std::string min = forced->min_version.value_or("");
            auto res = version_block_response(forced->code, min, app.update_url());
            if (!forced->min_version) {
                // The forced "required" answer carries no minimum, as a server that only
                // knows the header is missing would send.
                res = error_response(http::status::upgrade_required, forced->code);
            }
            co_return outcome{std::move(res)};
        }
    }

    // Runs before routing, so a blocked client gets the version answer even for a path that does
    // not exist.
    if (!is_version_exempt(ctx.path)) {
        if (auto blocked = check_client_version(req, app.settings().min_client_version, app.update_url()))
            co_return outcome{std::move(*blocked)};
    }
    // GCC 12 mishandles a co_await inside a braced initializer; keep it a statement.
    auto res = co_await route(ctx);
    co_return outcome{std::move(res)};
}

std::string path_of(const request &req)
{
    const auto target = std::string_view(req.target().data(), req.target().size());
    return std::string(target.substr(0, target.find_first_of("?#")));
}

} // namespace

net::awaitable<outcome> handle_request(request &req, app_context &app, std::string remote_address)
{
    const auto started = std::chrono::steady_clock::now();
    request_context ctx{req, app, path_of(req), std::move(remote_address), {}, {}, {}, {}};
    outcome out;
    try {
        out = co_await answer(ctx);
    } catch (const std::exception &error) {
        // The pattern is still empty if the exception came before a route was matched.
        std::cerr << "error " << req.method_string() << " " << ctx.route_pattern << ": " << error.what() << "\n";
        out = outcome{error_response(http::status::internal_server_error, "INTERNAL")};
    }
    // Dropped and hung outcomes carry an empty response that is not written, so they need none of
    // this.
    if (out.next == outcome::action::send) {
        out.res.version(req.version());
        out.res.keep_alive(req.keep_alive());
        // preflight_response has already decided on the allow headers.
        if (!is_preflight(req))
            apply_cors(req, out.res, app.config, ctx.path == "/health");
        // HEAD runs the GET route; the answer keeps its length but never its body.
        if (req.method() == http::verb::head && !out.res.body().empty()) {
            // The size must be read before the body is cleared, and set by hand afterwards: a
            // 1200-byte page answers HEAD with Content-Length 1200. Calling prepare_payload after
            // this would reset it to 0.
            const auto size = out.res.body().size();
            out.res.body().clear();
            out.res.content_length(size);
        }
    }
    if (app.config.log_requests) {
        // Counted in microseconds and divided, which keeps fractions: 1534 becomes 1.534ms.
        // Writing the response to the client is not included.
        const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                            .count() / 1000.0;
        // Patterns, not paths: signed links carry their signature in the path.
        const std::string_view shown = !ctx.route_pattern.empty() ? std::string_view(ctx.route_pattern)
                                       : is_reserved_path(ctx.path) ? std::string_view("(unrouted)")
                                                                    : std::string_view("(web app)");
        std::clog << req.method_string() << " " << shown << " " << out.res.result_int() << " "
                  << (ctx.log_user.empty() ? "-" : ctx.log_user) << " " << ms << "ms\n";
    }
    co_return out;
}

} // namespace zev::server
