/*
 * Decides whether a request may go on to an administrator route. The bearer token is first tried
 * as a user session, and a session settles the matter either way: allowed with the admin flag,
 * forbidden without it. Only a token that belongs to no session reaches the per-address throttle
 * and then the comparison with the configured credential.
 */
#include "api/admin_access.h"

#include "app/app_context.h"
#include "auth/admin_credential.h"
#include "http/response.h"

#include <iostream>
#include <sstream>

namespace zev::server {
namespace {

constexpr std::string_view credential_scope = "/api/admin/";

std::optional<std::string_view> bearer_of(const request &req) {
    const auto header = req[http::field::authorization];
    constexpr std::string_view scheme = "Bearer ";
    // The scheme name matches in any letter case. A header holding just "Bearer " is refused, so a
    // returned token is at least one character long; it is a view into the request's header.
    if (header.size() <= scheme.size() || !beast::iequals(header.substr(0, scheme.size()), scheme))
        return std::nullopt;
    return std::string_view(header.data() + scheme.size(), header.size() - scheme.size());
}

auth::failure_throttle::clock::time_point now_of(const app_context &app) {
    return auth::failure_throttle::clock::time_point{std::chrono::milliseconds{app.now_ms()}};
}

void log_refused_credential(const request_context &ctx) {
    if (!ctx.app.config.log_requests)
        return;
    std::ostringstream line;
    line << "administrator credential refused on " << ctx.route_pattern << " from " << ctx.remote_address
         << "\n";
    std::clog << line.str() << std::flush;
}

} // namespace

std::optional<response> authorize_administrator(request_context &ctx) {
    auto &app = ctx.app;
    const auto token = bearer_of(ctx.req);
    if (!token)
        return error_response(http::status::unauthorized, "AUTH_REQUIRED", "Нужен токен администратора");
    if (auto user = app.user_of_token(*token)) {
        const bool allowed = app.is_administrator(*user);
        ctx.set_user(std::move(*user));
        if (!allowed)
            return error_response(http::status::forbidden, "FORBIDDEN", "Нужны права администратора");
        return std::nullopt;
    }
    const auto now = now_of(app);
    // Checked before the comparison, so a locked address is refused even with the right
    // credential. Sessions have already returned above and are not held up by the lock.
    if (const auto wait = app.admin_credential_throttle.locked_for(ctx.remote_address, now)) {
        auto refused = error_response(http::status::too_many_requests, "RATE_LIMIT", "Слишком много попыток");
        refused.set(http::field::retry_after, std::to_string(wait->count()));
        return refused;
    }
    const bool in_scope = std::string_view(ctx.path).starts_with(credential_scope);
    // Outside the prefix the credential is not compared at all, and the attempt counts as a
    // failure.
    if (in_scope && auth::admin_credential_matches(app.config.admin_secret, *token)) {
        ctx.log_user = "(admin credential)";
        return std::nullopt;
    }
    app.admin_credential_throttle.record_failure(ctx.remote_address, now);
    log_refused_credential(ctx);
    return error_response(http::status::unauthorized, "INVALID_TOKEN",
                          "Неверный токен или ключ администратора");
}

} // namespace zev::server
