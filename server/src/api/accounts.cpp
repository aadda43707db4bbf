#include "api/routes.h"
#include "auth/password.h"
#include "http/app.h"
#include "http/response.h"

#include <algorithm>
#include <cctype>

namespace zev::server {
namespace {

std::string trimmed_lower(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

response rate_limited()
{
    auto res = error_response(http::status::too_many_requests, "RATE_LIMIT", "Слишком много попыток, подождите минуту");
    res.set(http::field::retry_after, "60");
    return res;
}

bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

net::awaitable<response> login(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    auto email_field = text_field(body, "email");
    auto password_field = text_field(body, "password");
    if (std::holds_alternative<field_error>(email_field))
        co_return invalid_input("email");
    if (std::holds_alternative<field_error>(password_field))
        co_return invalid_input("password");
    const auto &email_value = std::get<std::optional<std::string>>(email_field);
    const auto &password_value = std::get<std::optional<std::string>>(password_field);
    if (!email_value || email_value->size() > 254)
        co_return invalid_input("email");
    if (!password_value || password_value->size() > 1024)
        co_return invalid_input("password");

    auto &app = ctx.app;
    const auto email = trimmed_lower(*email_value);
    if (app.settings().rate_limits) {
        const auto now = app.now_ms();
        // Both budgets are spent on every try, so guessing one account from many addresses
        // and many accounts from one address are both slowed down.
        const bool by_address = app.limiter.hit("login:addr:" + ctx.remote_address, 10, std::chrono::minutes(1), now);
        const bool by_email = app.limiter.hit("login:email:" + email, 10, std::chrono::minutes(1), now);
        if (!by_address || !by_email)
            co_return rate_limited();
    }

    std::optional<store::user_record> user;
    {
        std::lock_guard lock(app.db_mutex);
        user = app.users.find_by_email(email);
    }
    if (user && (user->is_bot || user->deleted))
        user.reset();
    // An unknown e-mail costs one hash like a wrong password, so timing tells nothing.
    const std::string hash = user && user->password_hash ? *user->password_hash : auth::decoy_password_hash();
    const std::string password = *password_value;
    const bool matches = co_await net::co_spawn(
        app.hash_pool, [&]() -> net::awaitable<bool> { co_return auth::verify_password(hash, password); },
        net::use_awaitable);

    if (user && !user->password_hash)
        co_return error_response(http::status::forbidden, "PASSWORD_NOT_SET");
    if (!user || !matches)
        co_return error_response(http::status::unauthorized, "INVALID_CREDENTIALS", "Неверная почта или пароль");
    // Only after the password matched: the answer must not tell strangers which e-mails exist.
    if (!user->email_verified)
        co_return error_response(http::status::forbidden, "EMAIL_NOT_VERIFIED");

    ctx.log_user = user->id;
    co_return json_response(http::status::ok, boost::json::object{{"token", app.issue_token(*user)},
                                                                  {"user_id", user->id},
                                                                  {"username", user->username}});
}

net::awaitable<response> capabilities(request_context &ctx)
{
    if (auto failure = authenticate(ctx))
        co_return std::move(*failure);
    const auto &user = *ctx.user;
    const auto &config = ctx.app.config;
    const bool admin = user.is_admin || contains(config.admin_usernames, user.username);
    co_return json_response(
        http::status::ok,
        boost::json::object{
            {"can_create_registration_invites", admin || contains(config.inviter_usernames, user.username)},
            {"is_platform_integration_manager", contains(config.integration_manager_usernames, user.username)}});
}

} // namespace

void add_account_routes(app_context &app)
{
    app.routes.add(http::verb::post, "/api/login", login);
    app.routes.add(http::verb::get, "/api/me/capabilities", capabilities);
}

} // namespace zev::server
