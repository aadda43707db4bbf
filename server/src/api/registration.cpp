// Registration, with invite links and codes. Every rule the sign-in screens show is checked here
// again: the client's checks only save a round trip.
#include "api/account_rules.h"
#include "api/email_links.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/registration_invites.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

// Applied to the record as serialized again here, in bytes, not to the text the client sent.
constexpr std::size_t max_legal_bytes = 4096;

net::awaitable<response> invite_check(request_context &ctx) {
    auto &app = ctx.app;
    // Counted before the token is looked at, so malformed guesses use up the 30 tries a minute as
    // well.
    if (!app.within_rate_limit("invite-check:addr:" + ctx.remote_address, 30, std::chrono::minutes(1)))
        co_return rate_limited_response();
    const auto token = ctx.query("token").value_or("");
    // A token that is missing or too long gets the same 200 answer as an unknown one, without
    // hashing or a database read.
    if (token.empty() || token.size() > 256)
        co_return json_response(http::status::ok, object{{"ok", false}});
    const bool valid = app.db.read([&](store::connection &db) {
        // Invites are stored by digest, so the token is hashed before the lookup. This only looks:
        // the link is spent in create_account, and a yes here may no longer hold by then.
        return store::invite_is_valid(db, auth::sha256_hex(token), app.now_ms());
    });
    co_return json_response(http::status::ok, object{{"ok", valid}});
}

struct registration {
    std::string email;
    std::string password;
    std::string username;
    std::string invite_digest; // empty without an invite link
    std::string invite_code;   // empty without a code (a link wins when both are sent)
    // Unset when the client sent nothing or null; create_account then records no acceptance.
    std::optional<std::string> legal_json;
};

// Checks the shape of the body and normalizes the values. Whether they are acceptable is left to
// check_registration.
std::variant<registration, response> read_fields(const object &body) {
    auto email_field = required_text(body, "email");
    auto password_field = required_text(body, "password");
    auto username_field = required_text(body, "username");
    // The order of this list decides which fault is reported when several fields are bad: email,
    // then password, then username.
    for (auto *field : {&email_field, &password_field, &username_field}) {
        if (auto *failure = std::get_if<response>(field))
            return std::move(*failure);
    }
    auto invite_token_field = text_field(body, "registration_invite_token");
    auto invite_code_field = text_field(body, "invite_code");
    if (std::holds_alternative<field_error>(invite_token_field))
        return invalid_input("registration_invite_token");
    if (std::holds_alternative<field_error>(invite_code_field))
        return invalid_input("invite_code");
    registration out;
    if (const auto *legal = body.if_contains("legal_accepted"); legal && !legal->is_null()) {
        if (!legal->is_object())
            return invalid_input("legal_accepted");
        out.legal_json = boost::json::serialize(*legal);
        if (out.legal_json->size() > max_legal_bytes)
            return invalid_input("legal_accepted");
    }
    out.email = normalize_email(std::get<std::string>(email_field));
    // Taken exactly as typed, unlike the email, username and code. Any change here would hash
    // something other than what the user entered.
    out.password = std::get<std::string>(password_field);
    out.username = normalize_username(std::get<std::string>(username_field));
    const auto invite_token = std::get<std::optional<std::string>>(invite_token_field).value_or("");
    // An empty token must leave the digest empty. Hashing it would yield an ordinary digest, and
    // the request would then be treated as coming with an invite link.
    if (!invite_token.empty())
        out.invite_digest = auth::sha256_hex(invite_token);
    out.invite_code = trimmed(std::get<std::optional<std::string>>(invite_code_field).value_or(""));
    return out;
}

// Every check that needs no password hash, in the order the sign-in screen checks them.
std::optional<response> check_registration(app_context &app, const registration &input,
                                           const runtime_settings &settings) {
    if (!is_email_form(input.email))
        return error_response(http::status::bad_request, "INVALID_EMAIL");
    if (!password_length_ok(input.password))
        return error_response(http::status::bad_request, "WEAK_PASSWORD");
    if (input.username.empty())
        return error_response(http::status::bad_request, "INVALID_USERNAME");
    return app.db.read([&](store::connection &db) -> std::optional<response> {
        // One path is chosen: link, then code, then open registration. A bad link is refused even
        // if registration is open or a good code came with it.
        if (!input.invite_digest.empty()) {
            if (!store::invite_is_valid(db, input.invite_digest, app.now_ms()))
                return error_response(http::status::bad_request, "INVALID_REGISTRATION_INVITE");
        } else if (!input.invite_code.empty()) {
            const auto &codes = settings.invite_codes;
            if (std::find(codes.begin(), codes.end(), input.invite_code) == codes.end())
                return error_response(http::status::bad_request, "INVALID_INVITE");
        } else if (!settings.open_registration) {
            // With codes configured the client is told that an invite is needed; without them,
            // that registration is closed.
            return error_response(http::status::forbidden,
                                  settings.invite_codes.empty() ? "REGISTRATION_CLOSED" : "INVITE_REQUIRED");
        }
        // Cheap checks before the expensive hash; the insert checks both again.
        if (store::find_user_by_email(db, input.email))
            return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
        if (store::find_user_by_username(db, input.username))
            return error_response(http::status::conflict, "USERNAME_TAKEN");
        return std::nullopt;
    });
}

response create_account(request_context &ctx, const runtime_settings &settings, const registration &input,
                        const std::string &hash) {
    auto &app = ctx.app;
    store::new_user fresh;
    fresh.username = input.username;
    fresh.email = input.email;
    fresh.password_hash = hash;
    fresh.email_verified = !settings.require_email_verification;

    return app.db.write([&](store::write_transaction &tx) {
        const auto now = app.now_ms();
        // The name or email may have been taken since check_registration, as the password was
        // hashed in between. `user` is used only after both errors are ruled out.
        auto [user, error] = store::create_user(tx.db, fresh, now);
        if (error == store::create_user_error::username_taken)
            return error_response(http::status::conflict, "USERNAME_TAKEN");
        if (error == store::create_user_error::email_taken)
            return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
        // The link is spent together with the account it made; a link used meanwhile by
        // someone else leaves no account behind.
        if (!input.invite_digest.empty() &&
            !store::consume_invite(tx.db, input.invite_digest, user->id, now)) {
            // Returning a response ends the callback normally, so the new account has to be
            // deleted by hand here.
            store::delete_user(tx.db, user->id);
            return error_response(http::status::bad_request, "INVALID_REGISTRATION_INVITE");
        }
        if (input.legal_json)
            store::store_legal_acceptance(tx.db, user->id, *input.legal_json, now);
        // Set only after the invite is spent, so that it does not name an account deleted just
        // above.
        ctx.log_user = user->id;
        // On this path the answer holds no token: the account exists, but its owner is not signed
        // in. email_sent tells the client whether to expect a letter.
        if (settings.require_email_verification) {
            if (settings.email_sent)
                send_verification_mail(app, tx, *user);
            return json_response(http::status::ok, object{{"email_verification_required", true},
                                                          {"email_sent", settings.email_sent}});
        }
        return json_response(
            http::status::ok,
            object{{"token", app.issue_token(*user)}, {"user_id", user->id}, {"username", user->username}});
    });
}

net::awaitable<response> register_account(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto fields = read_fields(body);
    if (auto *failure = std::get_if<response>(&fields))
        co_return std::move(*failure);
    // A reference into `fields`, which lives in the coroutine frame and so stays valid across the
    // co_await below.
    const auto &input = std::get<registration>(fields);
    auto &app = ctx.app;
    // Comes after the body has been read, so a request with malformed fields does not use up one
    // of the five tries.
    if (!app.within_rate_limit("register:addr:" + ctx.remote_address, 5, std::chrono::minutes(1)))
        co_return rate_limited_response();
    // One copy serves the whole request, so the checks and the new account follow the same rules
    // even if the settings change during the hash.
    const auto settings = app.settings();
    if (auto refused = check_registration(app, input, settings))
        co_return std::move(*refused);
    // Awaited between the read and the write, so no transaction is open while the hash is
    // computed.
    const auto hash = co_await app.hash_password(input.password);
    if (!hash)
        co_return error_response(http::status::internal_server_error, "INTERNAL");
    co_return create_account(ctx, settings, input, *hash);
}

} // namespace

// Open to anyone, since the callers have no account yet; the limits per address stand in for one
// per user.
void add_registration_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/register/invite-check", access::anyone, invite_check);
    app.routes.add(http::verb::post, "/api/register", access::anyone, register_account);
}

} // namespace zev::server::api
