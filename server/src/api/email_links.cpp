// The links the service mails: e-mail verification and password reset. Requests answer the same
// whether or not the account exists, so the forms tell nobody who has one.
#include "api/email_links.h"

#include "api/account_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "store/account_links.h"

#include <functional>

namespace zev::server::api {
namespace {

using boost::json::object;

// Each link is a random secret that travels in the mail, while the database keeps only its SHA-256
// digest. The request side finds the account, stores the digest and queues the mail to go out
// after the commit. The confirm side hashes the token it is given, looks the digest up and spends
// it in the same write that changes the account. A link therefore takes effect together with being
// used up, or not at all.
constexpr std::int64_t verify_link_lifetime_ms = 24LL * 3600 * 1000;
// The reset mail states this hour in its text, so the two have to change together.
constexpr std::int64_t reset_link_lifetime_ms = 3600LL * 1000;

// Mail budgets are spent silently: the caller learns nothing about the account either way.
bool mail_budget_left(app_context &app, std::string_view purpose, std::string_view email) {
    // The key joins purpose and address, so each address has its own 3 mails per 15 minutes for
    // verification and another 3 for reset.
    return app.within_rate_limit("mail:" + std::string(purpose) + ":" + std::string(email), 3,
                                 std::chrono::minutes(15));
}

// Stores a link of `kind` for the user and returns its secret, which only the mail carries.
std::string new_link(app_context &app, store::write_transaction &tx, store::link_kind kind,
                     const std::string &user_id, std::int64_t lifetime_ms) {
    const auto secret = auth::random_link_secret();
    const auto now = app.now_ms();
    // The stored digest cannot be turned back into the link, so a lost mail means making a new
    // one.
    store::store_link(tx.db, kind, auth::sha256_hex(secret), user_id, now, now + lifetime_ms);
    return secret;
}

void mail_after_commit(app_context &app, store::write_transaction &tx, std::string to, std::string subject,
                       std::string text, std::string link) {
    // Waiting for the commit means that a write rolled back mails no link that was never stored.
    // The texts are moved into the callback because it runs after this function has returned.
    tx.after_commit([&app, to = std::move(to), subject = std::move(subject), text = std::move(text),
                     link = std::move(link)] {
        app.mail.send(standins::mail{auth::random_uuid_v4(), to, subject, text, {link}, app.now_ms()});
    });
}

// Both link requests: reads the e-mail and, within its mail budget, hands the account to
// `mail_link` inside a write. The answer is the same whether or not there is one.
net::awaitable<response>
request_link(request_context &ctx, std::string_view purpose,
             const std::function<void(store::write_transaction &, const store::user_record &)> &mail_link) {
    ZEV_READ_JSON_BODY(body);
    auto email_field = required_text(body, "email");
    if (auto *failure = std::get_if<response>(&email_field))
        co_return std::move(*failure);
    auto &app = ctx.app;
    // Normalized before use, so different spellings of one address share a budget and find the
    // same account.
    const auto email = normalize_email(std::get<std::string>(email_field));
    // The form is checked first, so a malformed address spends no budget. The budget is spent
    // before the account is looked up, so unknown addresses use it up just as known ones do.
    if (is_email_form(email) && mail_budget_left(app, purpose, email)) {
        // A write even though it starts with a lookup, because mail_link stores a new link in the
        // same transaction.
        app.db.write([&](store::write_transaction &tx) {
            const auto user = store::find_user_by_email(tx.db, email);
            if (user && !user->is_bot && !user->deleted)
                mail_link(tx, *user);
        });
    }
    // Also the answer for a malformed address and for a spent budget; only a body or e-mail field
    // that cannot be read is reported as a failure.
    co_return ok_response();
}

net::awaitable<response> verify_request(request_context &ctx) {
    auto &app = ctx.app;
    // request_link holds the callback by reference, so it has to be awaited within this
    // expression, while the temporary is still alive.
    co_return co_await request_link(ctx, "verify",
                                    [&](store::write_transaction &tx, const store::user_record &user) {
                                        // An address already verified gets no mail, and the caller
                                        // is not told.
                                        if (!user.email_verified)
                                            send_verification_mail(app, tx, user);
                                    });
}

net::awaitable<response> verify_confirm(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto token_field = required_text(body, "token");
    if (auto *failure = std::get_if<response>(&token_field))
        co_return std::move(*failure);
    // Trimmed before hashing, since a stray space from copying would give a different digest.
    const auto digest = auth::sha256_hex(trimmed(std::get<std::string>(token_field)));
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) {
        const auto now = app.now_ms();
        const auto found = store::find_link(tx.db, store::link_kind::verify_email, digest, now);
        // The three failures have their own codes, so the form can tell a mistyped link (400) from
        // a used one (409) and an expired one (410).
        switch (found.state) {
        case store::link_state::unknown:
            return error_response(http::status::bad_request, "EMAIL_VERIFY_TOKEN_INVALID");
        case store::link_state::used:
            return error_response(http::status::conflict, "EMAIL_VERIFY_TOKEN_USED");
        case store::link_state::expired:
            return error_response(http::status::gone, "EMAIL_VERIFY_TOKEN_EXPIRED");
        case store::link_state::valid:
            break;
        }
        // The account may have been deleted after the mail went out. This is checked before the
        // link is spent.
        const auto user = store::find_user_by_id(tx.db, found.user_id);
        if (!user || user->deleted)
            return error_response(http::status::bad_request, "EMAIL_VERIFY_TOKEN_INVALID");
        // Spending must succeed before the account is changed; a false result is reported as
        // already used.
        if (!store::use_link(tx.db, store::link_kind::verify_email, digest, now))
            return error_response(http::status::conflict, "EMAIL_VERIFY_TOKEN_USED");
        store::set_email_verified(tx.db, user->id);
        // The user was read before the update, so this tells whether the address was verified
        // before this call, for instance through an earlier mail.
        return json_response(http::status::ok,
                             object{{"ok", true}, {"already_verified", user->email_verified}});
    });
}

net::awaitable<response> reset_request(request_context &ctx) {
    auto &app = ctx.app;
    co_return co_await request_link(
        ctx, "reset", [&](store::write_transaction &tx, const store::user_record &user) {
            // Unlike the verification request, this does not ask whether the address is verified;
            // completing the reset verifies it.
            const auto secret =
                new_link(app, tx, store::link_kind::password_reset, user.id, reset_link_lifetime_ms);
            const auto link = app.public_base_url() + "/reset-password?token=" + secret;
            mail_after_commit(app, tx, user.email.value_or(""), "Сброс пароля ZEV",
                              "Чтобы задать новый пароль, откройте ссылку (она действует 1 час): " + link,
                              link);
        });
}

net::awaitable<response> reset_confirm(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto token_field = required_text(body, "token");
    if (auto *failure = std::get_if<response>(&token_field))
        co_return std::move(*failure);
    auto password_field = required_text(body, "new_password");
    if (auto *failure = std::get_if<response>(&password_field))
        co_return std::move(*failure);
    auto &app = ctx.app;
    const auto digest = auth::sha256_hex(trimmed(std::get<std::string>(token_field)));
    // Refers into password_field, which lives in the coroutine frame and so outlasts the wait for
    // the hash.
    const auto &password = std::get<std::string>(password_field);
    const auto valid = [&](store::connection &db) {
        return store::find_link(db, store::link_kind::password_reset, digest, app.now_ms()).state ==
               store::link_state::valid;
    };
    // Checked before the slow hash, and again when it is spent.
    if (!app.db.read(valid))
        co_return error_response(http::status::bad_request, "INVALID_TOKEN");
    // A password of the wrong length leaves the link unspent, so the user can try again with the
    // same mail.
    if (!password_length_ok(password))
        co_return error_response(http::status::bad_request, "WEAK_PASSWORD");
    // Awaited outside any transaction, so the slow work does not hold up the database. The link
    // may be spent or expire meanwhile.
    const auto hash = co_await app.hash_password(password);
    if (!hash)
        co_return error_response(http::status::internal_server_error, "INTERNAL");

    co_return app.db.write([&](store::write_transaction &tx) {
        const auto now = app.now_ms();
        // use_link runs only if the link is still valid at this moment. Of two requests racing
        // with one token, the later write finds it spent and changes nothing.
        const auto found = store::find_link(tx.db, store::link_kind::password_reset, digest, now);
        if (found.state != store::link_state::valid ||
            !store::use_link(tx.db, store::link_kind::password_reset, digest, now))
            return error_response(http::status::bad_request, "INVALID_TOKEN");
        // Having the token shows access to the mailbox, so the address is marked verified along
        // with the new password.
        store::set_password_and_verify_email(tx.db, found.user_id, *hash);
        // Several reset mails may be outstanding; the user's other reset links are retired with
        // this one.
        store::retire_links(tx.db, store::link_kind::password_reset, found.user_id, now);
        // Whoever knew the old password is signed out everywhere, open sockets included.
        store::raise_token_version(tx.db, found.user_id);
        // Runs after the commit, so a client that reconnects at once already meets the raised
        // token version. The id is copied because found is gone by then.
        tx.after_commit([&app, user_id = found.user_id] { realtime::revoke_user_sockets(app, user_id); });
        // The route has no signed-in user, so the account is named for the log here.
        ctx.log_user = found.user_id;
        return ok_response();
    });
}

} // namespace

// Joins the caller's transaction, so the link is stored together with whatever else that write
// does, or not at all.
void send_verification_mail(app_context &app, store::write_transaction &tx, const store::user_record &user) {
    const auto secret = new_link(app, tx, store::link_kind::verify_email, user.id, verify_link_lifetime_ms);
    const auto link = app.public_base_url() + "/verify-email/" + secret;
    mail_after_commit(app, tx, user.email.value_or(""), "Подтверждение почты ZEV",
                      "Здравствуйте, " + user.username + "!\nПодтвердите почту по ссылке: " + link, link);
}

// Open to anyone, since neither an unverified user nor one who forgot the password can be expected
// to have a session.
void add_email_link_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/register/verify-email/request", access::anyone, verify_request);
    app.routes.add(http::verb::post, "/api/register/verify-email/confirm", access::anyone, verify_confirm);
    app.routes.add(http::verb::post, "/api/password-reset/request", access::anyone, reset_request);
    app.routes.add(http::verb::post, "/api/password-reset/confirm", access::anyone, reset_confirm);
}

} // namespace zev::server::api
