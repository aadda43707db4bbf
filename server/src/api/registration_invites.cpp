// Registration invite links that inviters make and list (the closed-registration path).
#include "api/registration_invites.h"

#include "api/account_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/registration_invites.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

// Seven days, 604,800,000 ms, counted from the moment the invite is stored.
constexpr std::int64_t invite_lifetime_ms = 7LL * 24 * 3600 * 1000;

net::awaitable<response> create_invite(request_context &ctx) {
    auto &app = ctx.app;
    const auto &user = ctx.user();
    if (!may_create_registration_invites(app, user))
        co_return error_response(http::status::forbidden, "FORBIDDEN");
    std::string comment;
    // The comment is optional, so an empty body is accepted as an invite without one. A body that
    // is sent must be valid JSON.
    if (!ctx.req.body().empty()) {
        ZEV_READ_JSON_BODY(body);
        auto comment_field = text_field(body, "comment");
        if (std::holds_alternative<field_error>(comment_field))
            co_return invalid_input("comment");
        comment = trimmed(std::get<std::optional<std::string>>(comment_field).value_or(""));
        if (comment.size() > max_invite_comment)
            co_return invalid_input("comment");
    }
    // Comes after the checks on the comment, so a refused request does not use up one of the day's
    // 20 invites.
    if (!app.within_rate_limit("invites:" + user.id, 20, std::chrono::hours(24)))
        co_return rate_limited_response();
    // The link can be shown only now: the database receives just its digest, and list_invites has
    // no way to rebuild it.
    const auto invite = issue_registration_invite(app, user.id, comment);
    object answer{{"signup_path", invite.signup_path}};
    // The path is always sent; the full address is added unless the settings ask for the path
    // alone.
    if (!app.settings().invites_signup_path_only)
        answer["signup_url"] = invite.signup_url;
    co_return json_response(http::status::ok, answer);
}

net::awaitable<response> list_invites(request_context &ctx) {
    auto &app = ctx.app;
    if (!may_create_registration_invites(app, ctx.user()))
        co_return error_response(http::status::forbidden, "FORBIDDEN");
    const auto rows =
        app.db.read([&](store::connection &db) { return store::invites_of(db, ctx.user().id); });
    // Read once, so all rows are judged against the same moment.
    const auto now = app.now_ms();
    boost::json::array invites;
    for (const auto &row : rows) {
        // Use is tested before age, so a link that was spent and has since run out still shows as
        // consumed. A link whose expires_at equals now is already expired.
        const char *status = row.consumed_by_username ? "consumed"
                             : row.expires_at <= now  ? "expired"
                                                      : "active";
        invites.push_back(object{{"id", row.id},
                                 {"status", status},
                                 {"created_at", iso_time(row.created_at)},
                                 {"expires_at", iso_time(row.expires_at)},
                                 {"comment", row.comment},
                                 {"consumed_by_username", row.consumed_by_username
                                                              ? boost::json::value(*row.consumed_by_username)
                                                              : boost::json::value(nullptr)}});
    }
    co_return json_response(http::status::ok, object{{"invites", std::move(invites)}});
}

} // namespace

// Stores the SHA-256 digest and returns the secret itself. Registration hashes the token it is
// given and looks for that digest, so both sides must keep the same hash. The write comes before
// the return, so no link is handed out before it is stored. This does not check the creator's
// right to invite; create_invite does that with may_create_registration_invites.
invite_link issue_registration_invite(app_context &app, const std::string &creator_id, const std::string &comment) {
    const auto secret = auth::random_link_secret();
    app.db.write([&](store::write_transaction &tx) {
        // One reading of the clock serves both times, so an invite lasts exactly
        // invite_lifetime_ms.
        const auto now = app.now_ms();
        store::store_invite(tx.db, auth::random_uuid_v4(), auth::sha256_hex(secret), creator_id, comment, now,
                            now + invite_lifetime_ms);
    });
    const auto path = "/signup/" + secret;
    return {secret, path, app.public_base_url() + path};
}

// Administrators always may; others only if their username stands in the configured list, matched
// exactly, case included. Both handlers ask here, so someone taken off the list can no longer see
// their earlier invites either.
bool may_create_registration_invites(const app_context &app, const store::user_record &user) {
    const auto &inviters = app.config.inviter_usernames;
    return app.is_administrator(user) ||
           std::find(inviters.begin(), inviters.end(), user.username) != inviters.end();
}

void add_registration_invite_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/me/registration-invites", access::signed_in, create_invite);
    app.routes.add(http::verb::get, "/api/me/registration-invites", access::signed_in, list_invites);
}

} // namespace zev::server::api
