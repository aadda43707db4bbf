// Registration (with invite links and codes), e-mail verification, password reset, user-name
// changes and the dev mailbox. Every rule the sign-in screens show is checked here again: the
// client's checks only save a round trip.
#include "api/accounts_flows.h"

#include "api/accounts_rules.h"
#include "api/accounts_store.h"
#include "auth/keys.h"
#include "auth/password.h"
#include "http/app.h"
#include "http/response.h"

#include <algorithm>
#include <memory>

namespace zev::server {
namespace {

using boost::json::object;
using namespace accounts;

constexpr std::int64_t kVerifyLinkLifetimeMs = 24LL * 3600 * 1000;
// The text of the reset mail names this period as 1 hour, so the two have to change together.
constexpr std::int64_t kResetLinkLifetimeMs = 3600LL * 1000;
constexpr std::int64_t kInviteLifetimeMs = 7LL * 24 * 3600 * 1000;
// Measured on the serialized JSON, not on the bytes the client sent.
constexpr std::size_t kMaxLegalBytes = 4096;
// Counted in bytes after trimming: a Cyrillic letter takes two in UTF-8, so 250 of them fill it.
constexpr std::size_t kMaxInviteComment = 500;

// One instance is shared by the routes that need settings or mail. The settings are read through
// current() and replaced as a whole by configure, both under settings_mutex.
struct flow_state {
    explicit flow_state(std::string log_path) : mails(std::move(log_path)) {}
    std::mutex settings_mutex;
    flow_settings settings;
    mailbox mails;

    // Returns a copy, so a request can keep working with one set of values after the lock is gone,
    // even across a suspension.
    flow_settings current() {
        std::lock_guard lock(settings_mutex);
        return settings;
    }
};

using state_ptr = std::shared_ptr<flow_state>;

// A text field that must be present: nullopt with the error answer when it is absent or not text.
std::variant<std::string, response> required_text(const object &body, std::string_view key) {
    auto field = text_field(body, key);
    if (std::holds_alternative<field_error>(field))
        return invalid_input(key);
    const auto &value = std::get<std::optional<std::string>>(field);
    // Only absence is refused here. An empty string passes, and the caller's own check of the
    // value has to deal with it.
    if (!value)
        return invalid_input(key);
    return *value;
}

response rate_limited() {
    auto res = error_response(http::status::too_many_requests, "RATE_LIMIT",
                              "Слишком много попыток, подождите минуту");
    res.set(http::field::retry_after, "60");
    return res;
}

bool limits_on(app_context &app) {
    return app.settings().rate_limits;
}

// Mail budgets are spent silently: the caller learns nothing about the account either way.
bool mail_budget_left(app_context &app, std::string_view purpose, std::string_view email) {
    if (!limits_on(app))
        return true;
    // The purpose is part of the key, so verification and reset mails to one address have separate
    // budgets of three per 15 minutes.
    return app.limiter.hit("mail:" + std::string(purpose) + ":" + std::string(email), 3,
                           std::chrono::minutes(15), app.now_ms());
}

// Writes a token without locking, so the caller must already hold db_mutex, as create_account and
// verify_request do. The database gets only the digest; the secret itself leaves in the link, and
// a later visit is matched by hashing it again.
void send_verification_mail(app_context &app, flow_state &state, const store::user_record &user) {
    const auto secret = new_link_secret();
    // One clock reading serves as issue time, base of the expiry and time of the mail, so the
    // three agree.
    const auto now = app.now_ms();
    store_token(app.db, token_kind::verify_email, secret_digest(secret), user.id, now,
                now + kVerifyLinkLifetimeMs);
    const auto link = app.public_base_url() + "/verify-email/" + secret;
    state.mails.send(mail{auth::random_uuid_v4(),
                          user.email.value_or(""),
                          "Подтверждение почты ZEV",
                          "Здравствуйте, " + user.username + "!\nПодтвердите почту по ссылке: " + link,
                          {link},
                          now});
}

// Moves the slow hash off the threads that serve requests. The caller must keep the password alive
// until the await ends, and should hold no db_mutex meanwhile, or other requests would wait for
// the hash. An empty result means that hashing failed, which both callers answer with INTERNAL.
net::awaitable<std::optional<std::string>> hash_password_on_pool(app_context &app,
                                                                 const std::string &password) {
    // The task refers to the caller's frame, which outlives it: GCC 12 mishandles coroutine
    // lambdas that own captured strings.
    co_return co_await net::co_spawn(
        app.hash_pool,
        [&]() -> net::awaitable<std::optional<std::string>> { co_return auth::hash_password(password); },
        net::use_awaitable);
}

net::awaitable<response> invite_check(request_context &ctx) {
    auto &app = ctx.app;
    // Counted before the token is looked at, so malformed tokens use up the 30 tries per minute
    // too.
    if (limits_on(app) && !app.limiter.hit("invite-check:addr:" + ctx.remote_address, 30,
                                           std::chrono::minutes(1), app.now_ms()))
        co_return rate_limited();
    const auto token = ctx.query("token").value_or("");
    // A missing, empty or oversized token gets the same answer as an invalid one and costs neither
    // a digest nor a database lookup.
    if (token.empty() || token.size() > 256)
        co_return json_response(http::status::ok, object{{"ok", false}});
    std::lock_guard lock(app.db_mutex);
    co_return json_response(http::status::ok,
                            object{{"ok", invite_is_valid(app.db, secret_digest(token), app.now_ms())}});
}

// What read_registration hands to create_account across the wait for the hash. E-mail and user
// name are already normalized, while the password is kept exactly as typed.
struct registration {
    std::string email;
    std::string password;
    std::string username;
    // Also empty when an invite code or open registration let the user in, in which case
    // create_account has no link to spend.
    std::string invite_digest; // empty without an invite link
    std::optional<std::string> legal_json;
};

// Every check that needs no password hash, in the order the sign-in screen checks them.
std::variant<registration, response> read_registration(request_context &ctx, const flow_settings &settings) {
    auto parsed = read_json_object(ctx);
    if (auto *failure = std::get_if<response>(&parsed))
        return std::move(*failure);
    const auto &body = std::get<object>(parsed);
    auto email_field = required_text(body, "email");
    auto password_field = required_text(body, "password");
    auto username_field = required_text(body, "username");
    // The first failure in this order is the one reported, so a body lacking all three fields is
    // answered with "email".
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
    // An explicit null counts as absent, so no acceptance is stored and no error is given.
    if (const auto *legal = body.if_contains("legal_accepted"); legal && !legal->is_null()) {
        if (!legal->is_object())
            return invalid_input("legal_accepted");
        out.legal_json = boost::json::serialize(*legal);
        if (out.legal_json->size() > kMaxLegalBytes)
            return invalid_input("legal_accepted");
    }

    auto &app = ctx.app;
    // Spent after the body's shape is accepted but before its values are judged: a body without a
    // password costs nothing, a weak password costs one of the five tries per minute.
    if (limits_on(app) &&
        !app.limiter.hit("register:addr:" + ctx.remote_address, 5, std::chrono::minutes(1), app.now_ms()))
        return rate_limited();

    out.email = normalize_email(std::get<std::string>(email_field));
    if (!is_email_form(out.email))
        return error_response(http::status::bad_request, "INVALID_EMAIL");
    out.password = std::get<std::string>(password_field);
    if (!password_length_ok(out.password))
        return error_response(http::status::bad_request, "WEAK_PASSWORD");
    // An empty result covers both a name with no usable character and one longer than 16, so the
    // two share one error.
    out.username = normalize_username(std::get<std::string>(username_field));
    if (out.username.empty())
        return error_response(http::status::bad_request, "INVALID_USERNAME");

    const auto invite_token = std::get<std::optional<std::string>>(invite_token_field).value_or("");
    const auto invite_code = trimmed(std::get<std::optional<std::string>>(invite_code_field).value_or(""));
    // Held for the invite and account lookups and released on return, before the caller starts
    // hashing.
    std::lock_guard lock(app.db_mutex);
    // The first way in that was supplied decides: link, then code, then open registration. A bad
    // link is therefore refused even when a good code came with it or registration is open to all.
    if (!invite_token.empty()) {
        out.invite_digest = secret_digest(invite_token);
        if (!invite_is_valid(app.db, out.invite_digest, app.now_ms()))
            return error_response(http::status::bad_request, "INVALID_REGISTRATION_INVITE");
    } else if (!invite_code.empty()) {
        // The match is exact and case-sensitive once blanks around the code are gone. A code is
        // only compared, not used up, so it can admit many users.
        const auto &codes = settings.invite_codes;
        if (std::find(codes.begin(), codes.end(), invite_code) == codes.end())
            return error_response(http::status::bad_request, "INVALID_INVITE");
    } else if (!app.settings().open_registration) {
        // The two errors tell the client whether asking for a code makes sense: with no codes
        // configured, registration is simply closed.
        return error_response(http::status::forbidden,
                              settings.invite_codes.empty() ? "REGISTRATION_CLOSED" : "INVITE_REQUIRED");
    }
    // Cheap checks before the expensive hash; the insert checks both again.
    if (app.users.find_by_email(out.email))
        return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
    if (app.users.find_by_username(out.username))
        return error_response(http::status::conflict, "USERNAME_TAKEN");
    return out;
}

// Second half of registration, run once the hash is ready. Things may have changed since
// read_registration let go of the lock, so the insert and the spending of the invite decide anew.
// The answer is either a sign-in token or a notice that the e-mail must be confirmed first.
response create_account(request_context &ctx, flow_state &state, const flow_settings &settings,
                        const registration &input, const std::string &hash) {
    auto &app = ctx.app;
    store::new_user fresh;
    fresh.username = input.username;
    fresh.email = input.email;
    fresh.password_hash = hash;
    // Without required verification the account starts out as verified, so login does not turn it
    // away with EMAIL_NOT_VERIFIED.
    fresh.email_verified = !settings.require_email_verification;

    // Held to the end, so other code that takes db_mutex cannot see the account between its insert
    // and the spending of its invite.
    std::lock_guard lock(app.db_mutex);
    const auto now = app.now_ms();
    auto [user, error] = app.users.create(fresh, now);
    // Both errors must be ruled out before user is dereferenced below.
    if (error == store::create_user_error::username_taken)
        return error_response(http::status::conflict, "USERNAME_TAKEN");
    if (error == store::create_user_error::email_taken)
        return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
    // The link is spent together with the account it made; a link used meanwhile by someone
    // else leaves no account behind.
    if (!input.invite_digest.empty() && !consume_invite(app.db, input.invite_digest, user->id, now)) {
        // Removing the row also frees the user name and e-mail for another try with a working
        // invite.
        app.db.prepare("DELETE FROM users WHERE id = ?1").bind(1, user->id).run();
        return error_response(http::status::bad_request, "INVALID_REGISTRATION_INVITE");
    }
    // Stored only after the invite is spent, so a registration refused for its link leaves no
    // acceptance record.
    if (input.legal_json)
        store_legal_acceptance(app.db, user->id, *input.legal_json, now);
    ctx.log_user = user->id;
    // No sign-in token is issued on this path; the user has to open the link and then sign in.
    if (settings.require_email_verification) {
        // With email_sent off, neither a token nor a mail is made, and the answer reports the same
        // flag to the client.
        if (settings.email_sent)
            send_verification_mail(app, state, *user);
        return json_response(http::status::ok, object{{"email_verification_required", true},
                                                      {"email_sent", settings.email_sent}});
    }
    return json_response(
        http::status::ok,
        object{{"token", app.issue_token(*user)}, {"user_id", user->id}, {"username", user->username}});
}

net::awaitable<response> register_account(request_context &ctx, const state_ptr &state) {
    // Read once and used on both sides of the hash, so a configure call in between cannot make the
    // checks and the account creation follow different settings.
    const auto settings = state->current();
    auto checked = read_registration(ctx, settings);
    if (auto *failure = std::get_if<response>(&checked))
        co_return std::move(*failure);
    // Refers into checked, which lives in this coroutine's frame and so survives the wait for the
    // hash.
    const auto &input = std::get<registration>(checked);
    // No lock is held here: read_registration has released db_mutex and create_account takes it
    // again.
    const auto hash = co_await hash_password_on_pool(ctx.app, input.password);
    if (!hash)
        co_return error_response(http::status::internal_server_error, "INTERNAL");
    co_return create_account(ctx, *state, settings, input, *hash);
}

net::awaitable<response> verify_request(request_context &ctx, const state_ptr &state) {
    ZEV_READ_JSON_BODY(body);
    auto email_field = required_text(body, "email");
    if (auto *failure = std::get_if<response>(&email_field))
        co_return std::move(*failure);
    auto &app = ctx.app;
    const auto email = normalize_email(std::get<std::string>(email_field));
    // The form is tested first, so text that is no e-mail does not reach the limiter. A bad form,
    // a spent budget, an unknown address and a verified one all end in the same ok answer.
    if (is_email_form(email) && mail_budget_left(app, "verify", email)) {
        std::lock_guard lock(app.db_mutex);
        const auto user = app.users.find_by_email(email);
        if (user && !user->is_bot && !user->deleted && !user->email_verified)
            send_verification_mail(app, *state, *user);
    }
    co_return ok_response();
}

// Finds the token by its digest, checks that its user still exists, spends it and only then marks
// the e-mail as verified. Unlike the password reset, it tells unknown, used and expired links
// apart, so the client can offer a fitting next step.
net::awaitable<response> verify_confirm(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto token_field = required_text(body, "token");
    if (auto *failure = std::get_if<response>(&token_field))
        co_return std::move(*failure);
    const auto token = trimmed(std::get<std::string>(token_field));
    auto &app = ctx.app;
    // Covers everything from the lookup to the update. Nothing below suspends, so the lock is not
    // carried across an await.
    std::lock_guard lock(app.db_mutex);
    const auto now = app.now_ms();
    const auto digest = secret_digest(token);
    const auto found = find_token(app.db, token_kind::verify_email, digest, now);
    switch (found.state) {
    case token_state::unknown:
        co_return error_response(http::status::bad_request, "EMAIL_VERIFY_TOKEN_INVALID");
    case token_state::used:
        co_return error_response(http::status::conflict, "EMAIL_VERIFY_TOKEN_USED");
    case token_state::expired:
        co_return error_response(http::status::gone, "EMAIL_VERIFY_TOKEN_EXPIRED");
    case token_state::valid:
        break;
    }
    const auto user = app.users.find_by_id(found.user_id);
    // Checked before the token is spent; a deleted user gets the same answer as an unknown token.
    if (!user || user->deleted)
        co_return error_response(http::status::bad_request, "EMAIL_VERIFY_TOKEN_INVALID");
    // The token is spent before the flag is set, and a refusal here is reported as an already used
    // link.
    if (!use_token(app.db, token_kind::verify_email, digest, now))
        co_return error_response(http::status::conflict, "EMAIL_VERIFY_TOKEN_USED");
    set_email_verified(app.db, user->id);
    // The user record was read before the update, so already_verified tells the earlier state:
    // false for the link that did the verifying, true if the address was verified before.
    co_return json_response(http::status::ok,
                            object{{"ok", true}, {"already_verified", user->email_verified}});
}

net::awaitable<response> reset_request(request_context &ctx, const state_ptr &state) {
    ZEV_READ_JSON_BODY(body);
    auto email_field = required_text(body, "email");
    if (auto *failure = std::get_if<response>(&email_field))
        co_return std::move(*failure);
    auto &app = ctx.app;
    const auto email = normalize_email(std::get<std::string>(email_field));
    // Same answer whether or not the account exists: the form must not reveal who has one.
    if (is_email_form(email) && mail_budget_left(app, "reset", email)) {
        std::lock_guard lock(app.db_mutex);
        const auto user = app.users.find_by_email(email);
        // Unlike verify_request, this does not ask whether the e-mail is verified, so an
        // unconfirmed account can get a reset link as well.
        if (user && !user->is_bot && !user->deleted) {
            const auto secret = new_link_secret();
            const auto now = app.now_ms();
            // Only the digest is stored, with an expiry of 3,600,000 ms after now; the secret is
            // known from the link alone.
            store_token(app.db, token_kind::password_reset, secret_digest(secret), user->id, now,
                        now + kResetLinkLifetimeMs);
            const auto link = app.public_base_url() + "/reset-password?token=" + secret;
            state->mails.send(
                mail{auth::random_uuid_v4(),
                     email,
                     "Сброс пароля ZEV",
                     "Чтобы задать новый пароль, откройте ссылку (она действует 1 час): " + link,
                     {link},
                     now});
        }
    }
    co_return ok_response();
}

// Carries the token's digest instead of the token, as the lookups need nothing else.
struct reset_input {
    std::string digest;
    std::string password;
};

// First half of the reset. It tests the token before the hash is computed, so a dead link costs no
// hashing. The result is provisional, because apply_reset checks the token again.
std::variant<reset_input, response> read_reset(request_context &ctx) {
    auto parsed = read_json_object(ctx);
    if (auto *failure = std::get_if<response>(&parsed))
        return std::move(*failure);
    const auto &body = std::get<object>(parsed);
    auto token_field = required_text(body, "token");
    auto password_field = required_text(body, "new_password");
    if (auto *failure = std::get_if<response>(&token_field))
        return std::move(*failure);
    if (auto *failure = std::get_if<response>(&password_field))
        return std::move(*failure);
    auto &app = ctx.app;
    reset_input out{secret_digest(trimmed(std::get<std::string>(token_field))),
                    std::get<std::string>(password_field)};
    {
        // The inner block ends the lock before the function returns to the coroutine that will
        // wait for the hash.
        std::lock_guard lock(app.db_mutex);
        // Unknown, used and expired tokens all give INVALID_TOKEN here.
        if (find_token(app.db, token_kind::password_reset, out.digest, app.now_ms()).state !=
            token_state::valid)
            return error_response(http::status::bad_request, "INVALID_TOKEN");
    }
    // The token has only been looked up so far, so a password that is too short does not use up
    // the link.
    if (!password_length_ok(out.password))
        return error_response(http::status::bad_request, "WEAK_PASSWORD");
    return out;
}

// Second half of the reset: spends the token, stores the new hash, retires the user's reset tokens
// and raises the token version, all in one transaction, so that a spent link and an unchanged
// password are not committed apart.
response apply_reset(request_context &ctx, const reset_input &input, const std::string &hash) {
    auto &app = ctx.app;
    std::lock_guard lock(app.db_mutex);
    const auto now = app.now_ms();
    store::transaction tx(app.db);
    // Checked again because time passed during hashing: the link may have expired, or a second
    // request with the same link may have finished first.
    const auto found = find_token(app.db, token_kind::password_reset, input.digest, now);
    if (found.state != token_state::valid ||
        !use_token(app.db, token_kind::password_reset, input.digest, now))
        return error_response(http::status::bad_request, "INVALID_TOKEN");
    set_password_verified(app.db, found.user_id, hash);
    // Takes the user and not the digest, so it concerns the user's reset tokens as a group, beyond
    // the one just spent.
    retire_tokens(app.db, token_kind::password_reset, found.user_id, now);
    // Whoever knew the old password is signed out everywhere.
    app.users.raise_token_version(found.user_id);
    // Must stay after the last change; the early return above leaves without committing.
    tx.commit();
    ctx.log_user = found.user_id;
    return ok_response();
}

net::awaitable<response> reset_confirm(request_context &ctx) {
    auto checked = read_reset(ctx);
    if (auto *failure = std::get_if<response>(&checked))
        co_return std::move(*failure);
    const auto &input = std::get<reset_input>(checked);
    const auto hash = co_await hash_password_on_pool(ctx.app, input.password);
    if (!hash)
        co_return error_response(http::status::internal_server_error, "INTERNAL");
    co_return apply_reset(ctx, input, *hash);
}

net::awaitable<response> change_username(request_context &ctx) {
    // Has to come first, since ctx.user is dereferenced below without a further test.
    if (auto failure = authenticate(ctx))
        co_return std::move(*failure);
    ZEV_READ_JSON_BODY(body);
    auto username_field = required_text(body, "username");
    if (auto *failure = std::get_if<response>(&username_field))
        co_return std::move(*failure);
    const auto username = normalize_username(std::get<std::string>(username_field));
    if (username.empty())
        co_return error_response(http::status::bad_request, "INVALID_USERNAME");
    auto &app = ctx.app;
    const auto &user = *ctx.user;
    // Answered before the lookup, which would find the user's own record and report the name as
    // taken. The comparison is on the normalized form, so "Anna" sent by "anna" changes nothing
    // and succeeds.
    if (username == user.username)
        co_return json_response(http::status::ok, object{{"username", username}});
    std::lock_guard lock(app.db_mutex);
    if (app.users.find_by_username(username))
        co_return error_response(http::status::conflict, "USERNAME_TAKEN");
    try {
        set_username(app.db, user.id, username);
    } catch (const store::sqlite_error &error) {
        // A constraint violation means the same to the client as a hit in the lookup above. Other
        // database errors are passed on.
        if (!store::is_constraint_violation(error))
            throw;
        co_return error_response(http::status::conflict, "USERNAME_TAKEN");
    }
    co_return json_response(http::status::ok, object{{"username", username}});
}

// Gate for both creating and listing invites: the admin flag or a place in either configured list
// is enough. Names are compared exactly, so entries should use the normalized lower-case form that
// registration and renaming store.
bool may_invite(const app_context &app, const store::user_record &user) {
    const auto listed = [&](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), user.username) != names.end();
    };
    return user.is_admin || listed(app.config.admin_usernames) || listed(app.config.inviter_usernames);
}

net::awaitable<response> create_invite(request_context &ctx, const state_ptr &state) {
    if (auto failure = authenticate(ctx))
        co_return std::move(*failure);
    auto &app = ctx.app;
    const auto &user = *ctx.user;
    if (!may_invite(app, user))
        co_return error_response(http::status::forbidden, "FORBIDDEN");
    std::string comment;
    // The body is optional: without one the invite gets an empty comment, whereas a body that is
    // present must be valid JSON.
    if (!ctx.req.body().empty()) {
        ZEV_READ_JSON_BODY(body);
        auto comment_field = text_field(body, "comment");
        if (std::holds_alternative<field_error>(comment_field))
            co_return invalid_input("comment");
        comment = trimmed(std::get<std::optional<std::string>>(comment_field).value_or(""));
        if (comment.size() > kMaxInviteComment)
            co_return invalid_input("comment");
    }
    // Counted per user and after the comment is checked, so a refused comment does not use up one
    // of the 20 invites per 24 hours.
    if (limits_on(app) && !app.limiter.hit("invites:" + user.id, 20, std::chrono::hours(24), app.now_ms()))
        co_return rate_limited();
    // The secret goes out in this answer and only its digest is stored, so list_invites cannot
    // show the link again.
    const auto secret = new_link_secret();
    {
        std::lock_guard lock(app.db_mutex);
        const auto now = app.now_ms();
        store_invite(app.db, auth::random_uuid_v4(), secret_digest(secret), user.id, comment, now,
                     now + kInviteLifetimeMs);
    }
    const auto path = "/signup/" + secret;
    object answer{{"signup_path", path}};
    // signup_path is in the answer either way; the full URL is added unless the setting asks for
    // the path alone.
    if (!state->current().invites_signup_path_only)
        answer["signup_url"] = app.public_base_url() + path;
    co_return json_response(http::status::ok, answer);
}

net::awaitable<response> list_invites(request_context &ctx) {
    if (auto failure = authenticate(ctx))
        co_return std::move(*failure);
    auto &app = ctx.app;
    if (!may_invite(app, *ctx.user))
        co_return error_response(http::status::forbidden, "FORBIDDEN");
    boost::json::array invites;
    std::lock_guard lock(app.db_mutex);
    const auto now = app.now_ms();
    // Looks up by the caller's own id, so even an admin sees only the invites made under that
    // account.
    for (const auto &row : invites_of(app.db, ctx.user->id)) {
        // Consumed is tested first, so a used invite keeps that status after its time has passed.
        // The expiry moment itself counts as expired: with expires_at 5000, an unused invite is
        // active at 4999 and expired at 5000.
        const char *status = row.consumed_by_username ? "consumed"
                             : row.expires_at <= now  ? "expired"
                                                      : "active";
        invites.push_back(object{{"id", row.id},
                                 {"status", status},
                                 {"created_at", iso_from_ms(row.created_at)},
                                 {"expires_at", iso_from_ms(row.expires_at)},
                                 {"comment", row.comment},
                                 {"consumed_by_username", row.consumed_by_username
                                                              ? boost::json::value(*row.consumed_by_username)
                                                              : boost::json::value(nullptr)}});
    }
    co_return json_response(http::status::ok, object{{"invites", std::move(invites)}});
}

bool is_loopback(std::string_view address) {
    return address == "127.0.0.1" || address == "::1" || address == "localhost" ||
           address.starts_with("127.");
}

// The dev mailbox shows every mail with its links; it exists only for a loopback service in test mode.
net::awaitable<response> list_mail(request_context &ctx, const state_ptr &state) {
    // Tested on each request, because the route is registered in every mode; the refusal is a
    // plain 404.
    if (!ctx.app.config.test_mode || !is_loopback(ctx.app.config.listen_address))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    // Normalized like the addresses that registration stores, so the filter matches whatever case
    // was typed. A missing parameter becomes an empty string.
    const auto to = normalize_email(ctx.query("to").value_or(""));
    boost::json::array messages;
    for (const auto &m : state->mails.list(to)) {
        boost::json::array links;
        for (const auto &link : m.links)
            links.emplace_back(link);
        messages.push_back(object{{"id", m.id},
                                  {"to", m.to},
                                  {"subject", m.subject},
                                  {"text", m.text},
                                  {"links", std::move(links)},
                                  {"sent_at", iso_from_ms(m.sent_at_ms)}});
    }
    co_return json_response(http::status::ok, object{{"messages", std::move(messages)}});
}

// Test switches of the account flows: {require_email_verification?, email_sent?, invite_codes?,
// invites_signup_path_only?, clear_mail?}.
net::awaitable<response> configure(request_context &ctx, const state_ptr &state) {
    ZEV_READ_JSON_BODY(body);
    // Changes are gathered in a copy, so a wrong type in any key returns early and leaves the
    // active settings as they were.
    flow_settings next = state->current();
    for (const auto &[key, val] : body) {
        if (key == "require_email_verification" || key == "email_sent" || key == "invites_signup_path_only") {
            if (!val.is_bool())
                co_return invalid_input(key);
            // Picks the field by key, so the three switches share one type check and one
            // assignment.
            bool &target = key == "require_email_verification" ? next.require_email_verification
                           : key == "email_sent"               ? next.email_sent
                                                               : next.invites_signup_path_only;
            target = val.as_bool();
        } else if (key == "invite_codes") {
            if (!val.is_array())
                co_return invalid_input(key);
            // The sent list replaces the old one; an empty array removes all codes, after which
            // closed registration answers REGISTRATION_CLOSED instead of INVITE_REQUIRED.
            next.invite_codes.clear();
            for (const auto &code : val.as_array()) {
                if (!code.is_string())
                    co_return invalid_input(key);
                // Trimmed like the code a user types in read_registration, otherwise a stray blank
                // would make the exact match fail.
                next.invite_codes.push_back(trimmed(code.as_string()));
            }
        } else if (key == "reset") {
            // The presence of the key is enough; its value is not read. Keys apply in the order of
            // the body, so a switch placed after reset builds on the defaults and one placed
            // before it is lost. The mailbox is emptied at once, while the settings wait for the
            // end of the loop.
            next = flow_settings{};
            state->mails.clear();
        }
    }
    {
        std::lock_guard lock(state->settings_mutex);
        state->settings = std::move(next);
    }
    co_return ok_response();
}

// Adapts a handler that needs the shared state to the one-argument form of a route. Each route
// holds its own shared_ptr, which keeps the state alive after registration ends. The handler's
// coroutine gets a reference to that captured pointer, so the stored route must outlive the
// requests it started.
template <typename Handler> route_handler with_state(state_ptr state, Handler handler) {
    return [state = std::move(state), handler](request_context &ctx) { return handler(ctx, state); };
}

} // namespace

void add_account_flow_routes(app_context &app) {
    {
        // The tables have to exist before a route can be served, as the handlers query them
        // without checking.
        std::lock_guard lock(app.db_mutex);
        ensure_schema(app.db);
    }
    // With no data directory the mailbox is given an empty log path.
    const auto log =
        app.config.data_dir.empty() ? std::string() : (app.config.data_dir / "mail.log").string();
    // One state for all routes below, so a mail sent by one handler shows up in list_mail and a
    // switch set by configure reaches the rest.
    auto state = std::make_shared<flow_state>(log);
    auto &routes = app.routes;
    routes.add(http::verb::get, "/api/register/invite-check", invite_check);
    routes.add(http::verb::post, "/api/register", with_state(state, register_account));
    routes.add(http::verb::post, "/api/register/verify-email/request", with_state(state, verify_request));
    routes.add(http::verb::post, "/api/register/verify-email/confirm", verify_confirm);
    routes.add(http::verb::post, "/api/password-reset/request", with_state(state, reset_request));
    routes.add(http::verb::post, "/api/password-reset/confirm", reset_confirm);
    // No access level is passed for these routes, so the handlers that need a signed-in user call
    // authenticate themselves.
    routes.add(http::verb::patch, "/api/username", change_username);
    routes.add(http::verb::post, "/api/me/registration-invites", with_state(state, create_invite));
    routes.add(http::verb::get, "/api/me/registration-invites", list_invites);
    routes.add(http::verb::get, "/__fake/mail", with_state(state, list_mail));
    routes.add(http::verb::post, "/__test/accounts", with_state(state, configure));
}

} // namespace zev::server
