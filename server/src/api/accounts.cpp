// Sign-in with e-mail and password, and what the signed-in user may do.
#include "api/account_rules.h"
#include "api/registration_invites.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/password.h"
#include "http/response.h"

namespace zev::server::api {
namespace {

net::awaitable<response> login(request_context &ctx) {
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
    const auto email = normalize_email(*email_value);
    // Both budgets are spent on every try, so guessing one account from many addresses and
    // many accounts from one address are both slowed down.
    const bool by_address =
        app.within_rate_limit("login:addr:" + ctx.remote_address, 10, std::chrono::minutes(1));
    const bool by_email = app.within_rate_limit("login:email:" + email, 10, std::chrono::minutes(1));
    if (!by_address || !by_email)
        co_return rate_limited_response();

    auto user = app.db.read([&](store::connection &db) { return store::find_user_by_email(db, email); });
    if (user && (user->is_bot || user->deleted))
        user.reset();
    // An unknown e-mail costs one hash like a wrong password, so timing tells nothing.
    const std::string hash = user && user->password_hash ? *user->password_hash : auth::decoy_password_hash();
    const bool matches = co_await app.verify_password(hash, *password_value);

    if (user && !user->password_hash)
        co_return error_response(http::status::forbidden, "PASSWORD_NOT_SET");
    if (!user || !matches)
        co_return error_response(http::status::unauthorized, "INVALID_CREDENTIALS",
                                 "Неверная почта или пароль");
    // Only after the password matched: the answer must not tell strangers which e-mails exist.
    if (!user->email_verified)
        co_return error_response(http::status::forbidden, "EMAIL_NOT_VERIFIED");

    ctx.log_user = user->id;
    co_return json_response(http::status::ok, boost::json::object{{"token", app.issue_token(*user)},
                                                                  {"user_id", user->id},
                                                                  {"username", user->username}});
}

net::awaitable<response> capabilities(request_context &ctx) {
    const auto &user = ctx.user();
    co_return json_response(
        http::status::ok,
        boost::json::object{{"can_create_registration_invites", may_create_registration_invites(ctx.app, user)},
                            {"is_platform_integration_manager", ctx.app.is_integration_manager(user)}});
}

} // namespace

void add_account_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/login", access::anyone, login);
    app.routes.add(http::verb::get, "/api/me/capabilities", access::signed_in, capabilities);
}

} // namespace zev::server::api
