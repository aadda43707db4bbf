// Sign-in with an outside provider, as the service does it: the browser's code is exchanged
// (with the PKCE verifier) for the provider's token, and the provider's token signs the person
// in, linking or creating the account.
#include "store/oauth.h"

#include "api/account_rules.h"
#include "api/oauth_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// In seconds, as the token answer and the id token need it; the stored expiry multiplies it by
// 1000 for the millisecond clock.
constexpr std::int64_t provider_token_lifetime_s = 3600;
constexpr std::size_t max_legal_bytes = 4096;
constexpr int username_attempts = 8;

// One answer for an unknown, expired or mismatched code or token, so the client is not told which
// check failed.
response invalid_grant() {
    return error_response(http::status::bad_request, "INVALID_GRANT");
}

bool grant_matches(const store::oauth_code &code, const std::string &provider,
                   const std::string &redirect_uri, const std::string &verifier, std::int64_t now) {
    // A code expiring exactly now is already refused. The verifier's form is checked before it is
    // hashed, and its hash must equal the challenge saved with the code.
    return code.expires_at > now && code.provider == provider && code.redirect_uri == redirect_uri &&
           is_pkce_verifier(verifier) && same_secret(pkce_s256(verifier), code.code_challenge);
}

// Shaped like the provider's OpenID id token, unsigned: the test page shows its payload only.
std::string id_token_for(const store::oauth_code &code, std::int64_t now_s) {
    const object header{{"alg", "none"}, {"typ", "JWT"}};
    // The "iat" and "exp" times are in seconds, so the caller must pass seconds and not the app's
    // milliseconds.
    const object payload{{"iss", "zev-fake-" + code.provider},
                         {"aud", code.client_id},
                         {"sub", code.identity.sub},
                         {"email", code.identity.email},
                         {"email_verified", true},
                         {"name", code.identity.name},
                         {"iat", now_s},
                         {"exp", now_s + provider_token_lifetime_s}};
    // The closing dot leaves the third part, the signature, empty while keeping the three-part
    // shape of a JWT.
    return auth::base64url_encode(boost::json::serialize(header)) + "." +
           auth::base64url_encode(boost::json::serialize(payload)) + ".";
}

// Checks the form of the request first, then takes the code, and only for a matching grant creates
// the token that signup later accepts.
net::awaitable<response> exchange(request_context &ctx) {
    const auto provider = ctx.params.at("provider");
    if (!is_oauth_provider(provider))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    ZEV_READ_JSON_BODY(body);
    // Each field holds either its text or a ready refusal. The loop returns the first refusal, in
    // the order code, verifier, redirect address, so past it reading the text out of all three is
    // valid.
    auto code_field = required_text(body, "code");
    auto verifier_field = required_text(body, "code_verifier");
    auto redirect_field = required_text(body, "redirect_uri");
    for (auto *field : {&code_field, &verifier_field, &redirect_field}) {
        if (auto *failure = std::get_if<response>(field))
            co_return std::move(*failure);
    }
    auto &app = ctx.app;
    // Read once, so the expiry check, the stored token and the id token all work from the same
    // moment.
    const auto now = app.now_ms();
    // Presenting a code spends it, whatever follows: a wrong verifier cannot be retried.
    const auto code = app.db.write([&](store::write_transaction &tx) {
        // Codes are looked up by their SHA-256 digest. This write is over before the grant is
        // checked, so a refusal below does not bring the code back.
        return store::take_oauth_code(tx.db, auth::sha256_hex(std::get<std::string>(code_field)));
    });
    if (!code || !grant_matches(*code, provider, std::get<std::string>(redirect_field),
                                std::get<std::string>(verifier_field), now))
        co_return invalid_grant();

    // The token itself goes only to the client and its digest to the store; signup hashes what it
    // receives to find the record again.
    const auto token = auth::random_link_secret();
    // The expiry is in milliseconds: 3600 s * 1000 adds 3,600,000 to now.
    const store::oauth_provider_token stored{provider, code->identity,
                                             now + provider_token_lifetime_s * 1000};
    app.db.write([&](store::write_transaction &tx) {
        store::store_oauth_provider_token(tx.db, auth::sha256_hex(token), stored, now);
    });
    const object profile{{"sub", code->identity.sub},
                         {"email", code->identity.email},
                         {"name", code->identity.name},
                         {"email_verified", true}};
    // The clock value is divided by 1000 because the id token counts in seconds.
    co_return json_response(http::status::ok, object{{"access_token", token},
                                                     {"token_type", "Bearer"},
                                                     {"expires_in", provider_token_lifetime_s},
                                                     {"refresh_token", nullptr},
                                                     {"id_token", id_token_for(*code, now / 1000)},
                                                     {"profile", profile}});
}

// The flag lets the client tell a new account from an existing one that was signed in.
struct signed_up {
    store::user_record user;
    bool created = false;
};

// The user of a provider identity: linked before, else the account with that (provider-verified)
// e-mail, which gets linked, else a new one while registration is open.
std::variant<signed_up, response> find_or_create_user(store::write_transaction &tx, app_context &app,
                                                      const std::string &provider,
                                                      const store::oauth_identity &identity,
                                                      const std::optional<std::string> &legal_json) {
    const auto now = app.now_ms();
    // A link whose user is gone or deleted does not end the search; it falls through to the lookup
    // by e-mail.
    if (const auto linked = store::find_oauth_user(tx.db, provider, identity.sub)) {
        if (auto user = store::find_user_by_id(tx.db, *linked); user && !user->deleted)
            return signed_up{*user, false};
    }
    // Deleted users and bots are not linked through their address; such a match goes on to the
    // registration steps.
    if (auto user = store::find_user_by_email(tx.db, identity.email);
        user && !user->deleted && !user->is_bot) {
        // Saving the link lets the next sign-in find this user by the provider's id, even if the
        // e-mail has changed since.
        store::link_oauth_identity(tx.db, provider, identity.sub, user->id, now);
        if (!user->email_verified)
            store::set_email_verified(tx.db, user->id);
        return signed_up{*user, false};
    }
    // Closed registration stops new accounts only, since linked users and those matched by e-mail
    // have already returned.
    if (!app.settings().open_registration)
        return error_response(http::status::forbidden, "REGISTRATION_CLOSED");
    store::new_user fresh;
    fresh.email = identity.email;
    fresh.email_verified = true;
    // Each round draws a new random suffix, so a name that was taken can be free on the next try.
    // Eight taken names in a row end in the USERNAME_TAKEN answer.
    for (int attempt = 0; attempt < username_attempts; ++attempt) {
        fresh.username = suggest_username(identity.email);
        auto [user, error] = store::create_user(tx.db, fresh, now);
        // Tested before the missing user, because another username would not help when the address
        // is the obstacle.
        if (error == store::create_user_error::email_taken)
            return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
        if (!user)
            continue; // the random suffix met a taken name
        // The link and the legal acceptance are written in the same transaction as the account.
        // The acceptance is stored only for a new account; for an existing user it is ignored.
        store::link_oauth_identity(tx.db, provider, identity.sub, user->id, now);
        if (legal_json)
            store::store_legal_acceptance(tx.db, user->id, *legal_json, now);
        return signed_up{*user, true};
    }
    return error_response(http::status::conflict, "USERNAME_TAKEN");
}

// Turns the provider token from exchange into this service's own access token. The provider token
// is looked up and not taken, so it can be presented again until it expires.
net::awaitable<response> signup(request_context &ctx) {
    const auto provider = ctx.params.at("provider");
    if (!is_oauth_provider(provider))
        co_return error_response(http::status::not_found, "NOT_FOUND");
    ZEV_READ_JSON_BODY(body);
    auto token_field = required_text(body, "access_token");
    if (auto *failure = std::get_if<response>(&token_field))
        co_return std::move(*failure);
    std::optional<std::string> legal_json;
    // An absent key and an explicit null both mean that no acceptance was sent. Anything else must
    // be an object, and its size is measured on the serialized text that would be stored.
    if (const auto *legal = body.if_contains("legal_accepted"); legal && !legal->is_null()) {
        if (!legal->is_object())
            co_return invalid_input("legal_accepted");
        legal_json = boost::json::serialize(*legal);
        if (legal_json->size() > max_legal_bytes)
            co_return invalid_input("legal_accepted");
    }
    auto &app = ctx.app;
    const auto digest = auth::sha256_hex(std::get<std::string>(token_field));
    const auto token =
        app.db.read([&](store::connection &db) { return store::find_oauth_provider_token(db, digest); });
    // The token counts only under the provider it was issued for, and one expiring exactly now is
    // refused.
    if (!token || token->provider != provider || token->expires_at <= app.now_ms())
        co_return invalid_grant();

    // A refusal comes back as a response value in the variant, so it has to be checked before the
    // user is read.
    auto outcome = app.db.write([&](store::write_transaction &tx) {
        return find_or_create_user(tx, app, provider, token->identity, legal_json);
    });
    if (auto *failure = std::get_if<response>(&outcome))
        co_return std::move(*failure);
    // Both names refer into outcome, which has to stay alive until the answer is built.
    const auto &[user, created] = std::get<signed_up>(outcome);
    // The route is open to anyone, so the person becomes known only here.
    ctx.log_user = user.id;
    co_return json_response(http::status::ok, object{{"access_token", app.issue_token(user)},
                                                     {"user_id", user.id},
                                                     {"email", user.email.value_or(token->identity.email)},
                                                     {"username", user.username},
                                                     {"created", created}});
}

} // namespace

// Both routes are open without sign-in, because the code and then the provider token serve as the
// proof.
void add_oauth_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/oauth/:provider/exchange", access::anyone, exchange);
    app.routes.add(http::verb::post, "/api/oauth/:provider/signup", access::anyone, signup);
}

} // namespace zev::server::api
