// The desktop's sign-in through the system browser. The desktop starts a hand-off and keeps its
// secret; the browser, once its person confirmed the code both sides show, completes the
// hand-off with its session token; the desktop's next poll gets a token of its own, once.
#include "api/oauth_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/desktop_handoffs.h"
#include "store/users.h"

#include <sodium.h>

namespace zev::server::api {
namespace {

using boost::json::object;

// 300,000 milliseconds, five minutes, counted from the start; completing the hand-off does not
// extend it.
constexpr std::int64_t handoff_lifetime_ms = 5 * 60'000;
// A wrong secret is someone guessing: the fifth ends the hand-off.
constexpr int max_wrong_secrets = 5;

// 128 random bits from libsodium, written as base64url so that the id is plain text in JSON.
std::string random_handoff_id() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    return auth::base64url_encode(std::string_view(reinterpret_cast<const char *>(bytes), sizeof bytes));
}

// Opens a hand-off for a caller who has no account session yet, so the limit of 10 a minute goes
// by remote address.
net::awaitable<response> start(request_context &ctx) {
    // The body carries nothing yet; reading it still refuses what is not a JSON object.
    ZEV_READ_JSON_BODY(body);
    static_cast<void>(body);
    auto &app = ctx.app;
    if (!app.within_rate_limit("handoff-start:addr:" + ctx.remote_address, 10, std::chrono::minutes(1)))
        co_return rate_limited_response();
    const auto id = random_handoff_id();
    const auto secret = auth::random_link_secret();
    const auto now = app.now_ms();
    const auto expires_at = now + handoff_lifetime_ms;
    app.db.write([&](store::write_transaction &tx) {
        // Only the secret's digest is stored. The secret itself leaves in this one answer and
        // cannot be read back later, so a desktop that loses it must start again.
        store::store_handoff(tx.db, id, auth::sha256_hex(secret), now, expires_at);
    });
    co_return json_response(http::status::ok,
                            object{{"id", id}, {"secret", secret}, {"expires_at", iso_time(expires_at)}});
}

// Ties the browser's user to the hand-off. No token is issued here; that is left to the desktop's
// next poll in consume.
net::awaitable<response> complete(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto id_field = required_text(body, "id");
    auto token_field = required_text(body, "access_token");
    // Each field holds either its text or a ready refusal. After this loop both are text, which
    // the std::get calls below depend on.
    for (auto *field : {&id_field, &token_field}) {
        if (auto *failure = std::get_if<response>(field))
            co_return std::move(*failure);
    }
    auto &app = ctx.app;
    const auto &id = std::get<std::string>(id_field);
    // Looked up before the transaction but judged inside it, after the hand-off's own state: a bad
    // token for an expired hand-off is answered HANDOFF_EXPIRED, not INVALID_TOKEN.
    const auto user = app.user_of_token(std::get<std::string>(token_field));
    co_return app.db.write([&](store::write_transaction &tx) {
        const auto handoff = store::find_handoff(tx.db, id);
        if (!handoff)
            return error_response(http::status::not_found, "NOT_FOUND");
        if (handoff->expires_at <= app.now_ms())
            return error_response(http::status::gone, "HANDOFF_EXPIRED");
        if (handoff->user_id)
            return error_response(http::status::conflict, "HANDOFF_ALREADY_COMPLETED");
        if (!user)
            return error_response(http::status::unauthorized, "INVALID_TOKEN");
        // The update reports whether it took effect, and a failure is answered like a hand-off
        // completed earlier.
        if (!store::complete_handoff(tx.db, id, user->id))
            return error_response(http::status::conflict, "HANDOFF_ALREADY_COMPLETED");
        ctx.log_user = user->id;
        return ok_response();
    });
}

net::awaitable<response> consume(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto id_field = required_text(body, "id");
    auto secret_field = required_text(body, "secret");
    for (auto *field : {&id_field, &secret_field}) {
        if (auto *failure = std::get_if<response>(field))
            co_return std::move(*failure);
    }
    auto &app = ctx.app;
    const auto &id = std::get<std::string>(id_field);
    // Two polls a second for each hand-off, tested before the secret is hashed or the database is
    // touched. The count goes by id, so callers at different addresses share it.
    if (!app.within_rate_limit("handoff-consume:id:" + id, 2, std::chrono::seconds(1)))
        co_return rate_limited_response();
    const auto secret_digest = auth::sha256_hex(std::get<std::string>(secret_field));
    // One transaction: of two polls racing for a completed hand-off, one gets the token.
    co_return app.db.write([&](store::write_transaction &tx) {
        const auto handoff = store::find_handoff(tx.db, id);
        if (!handoff)
            return error_response(http::status::not_found, "NOT_FOUND");
        // An expired hand-off is removed by the first poll that finds it, so that poll gets
        // HANDOFF_EXPIRED and a later one NOT_FOUND.
        if (handoff->expires_at <= app.now_ms()) {
            store::delete_handoff(tx.db, id);
            return error_response(http::status::gone, "HANDOFF_EXPIRED");
        }
        // The secret is tested before the state, so only its holder learns whether the hand-off is
        // still pending. Wrong tries one to four leave it in place; the fifth deletes it, and then
        // even the right secret gets NOT_FOUND.
        if (!same_secret(secret_digest, handoff->secret_digest)) {
            if (store::count_wrong_secret(tx.db, id) >= max_wrong_secrets)
                store::delete_handoff(tx.db, id);
            return error_response(http::status::forbidden, "FORBIDDEN");
        }
        if (!handoff->user_id)
            return json_response(http::status::accepted, object{{"status", "pending"}});
        // Deleted before the token is issued, which makes the hand-off usable once. It is also
        // spent when the user turns out to be deleted.
        store::delete_handoff(tx.db, id);
        const auto user = store::find_user_by_id(tx.db, *handoff->user_id);
        if (!user || user->deleted)
            return error_response(http::status::not_found, "NOT_FOUND");
        ctx.log_user = user->id;
        // A token of the desktop's own, not the browser's.
        return json_response(http::status::ok, object{{"access_token", app.issue_token(*user)},
                                                      {"user_id", user->id},
                                                      {"email", user->email.value_or("")},
                                                      {"username", user->username},
                                                      {"created", user->created_at >= handoff->created_at}});
    });
}

} // namespace

// All three are open to anyone: the desktop has no token yet, and the browser sends its own in the
// body of `complete`, where it is checked.
void add_desktop_handoff_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/oauth/desktop-handoff/start", access::anyone, start);
    app.routes.add(http::verb::post, "/api/oauth/desktop-handoff/complete", access::anyone, complete);
    app.routes.add(http::verb::post, "/api/oauth/desktop-handoff/consume", access::anyone, consume);
}

} // namespace zev::server::api
