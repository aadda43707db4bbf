// What administrators send and give: news and changelogs from the news channel, a message as
// the AI bot, premium credits and registration links.
#include "api/account_rules.h"
#include "api/admin_common.h"
#include "api/registration_invites.h"
#include "api/routes.h"
#include "api/service_messages.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/admin.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// Upper bound for one request, not for the balance: further calls can add more.
constexpr std::int64_t max_credits_per_call = 1'000'000;

// Sends to one named person as a test when to_username is given, or to everyone listed by
// people_ids otherwise. A null to_username counts as absent, so it means a real broadcast.
net::awaitable<response> news_send(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto &app = ctx.app;
    auto text = admin_text(body, "text");
    if (auto *refused = std::get_if<response>(&text))
        co_return std::move(*refused);
    std::optional<store::user_record> test_recipient;
    if (const auto *to = body.if_contains("to_username"); to && !to->is_null()) {
        auto person = named_person(app, body, "to_username");
        if (auto *refused = std::get_if<response>(&person))
            co_return std::move(*refused);
        test_recipient = std::get<store::user_record>(std::move(person));
    }
    // Test sends skip the limit. The key names no caller, so administrators share one allowance.
    // The check comes after the input checks, so a malformed request does not use it up.
    if (!test_recipient && !app.within_rate_limit("admin-news", 1, std::chrono::seconds(10)))
        co_return rate_limited_response();
    const auto &message = std::get<std::string>(text);
    // The recipients are listed inside the same write that sends to them, so the list and the
    // messages belong to one transaction. The returned number is the size of that list: 1 for a
    // test.
    const auto sent = app.db.write([&](store::write_transaction &tx) {
        const auto recipients =
            test_recipient ? std::vector<std::string>{test_recipient->id} : store::people_ids(tx.db);
        for (const auto &recipient : recipients)
            send_service_message(app, tx, store::service_bot_id, recipient, message);
        return static_cast<std::int64_t>(recipients.size());
    });
    co_return json_response(
        http::status::ok, object{{"test", test_recipient.has_value()},
                                 {"to_username", test_recipient ? boost::json::value(test_recipient->username)
                                                                : boost::json::value(nullptr)},
                                 {"sent", sent},
                                 {"errors", 0}});
}

net::awaitable<response> ai_dm_send(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto &app = ctx.app;
    auto person = named_person(app, body, "username");
    if (auto *refused = std::get_if<response>(&person))
        co_return std::move(*refused);
    auto text = admin_text(body, "text");
    if (auto *refused = std::get_if<response>(&text))
        co_return std::move(*refused);
    // Both inputs have been checked by now, so the variants hold a person and a text, and nothing
    // is written for a bad request.
    const auto &user = std::get<store::user_record>(person);
    const auto id = app.db.write([&](store::write_transaction &tx) {
        return send_service_message(app, tx, store::ai_bot_id, user.id, std::get<std::string>(text));
    });
    co_return json_response(http::status::ok, object{{"message_id", id}, {"to_username", user.username}});
}

net::awaitable<response> premium_credits(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto &app = ctx.app;
    auto person = named_person(app, body, "username");
    if (auto *refused = std::get_if<response>(&person))
        co_return std::move(*refused);
    const auto *credits = body.if_contains("credits");
    // Only JSON integers from 1 to 1000000 pass. A fraction, a string, zero or a negative number
    // is refused, so this route can add credits but not take them away. The type test must come
    // first, because as_int64 fails on other kinds.
    if (!credits || !credits->is_int64() || credits->as_int64() < 1 ||
        credits->as_int64() > max_credits_per_call)
        co_return error_response(http::status::bad_request, "INVALID_INPUT", "credits");
    const auto &user = std::get<store::user_record>(person);
    const auto added = credits->as_int64();
    // The balance in the answer comes from the same write that added the credits, so another grant
    // cannot slip in between.
    const auto balance = app.db.write([&](store::write_transaction &tx) {
        return store::add_premium_credits(tx.db, user.id, added, app.now_ms());
    });
    co_return json_response(http::status::ok, object{{"credits_added", added},
                                                     {"premium_credits_balance", balance},
                                                     {"to_username", user.username}});
}

net::awaitable<response> registration_invite(request_context &ctx) {
    std::string comment;
    // The body is optional: without one the invite simply has an empty comment. A present body is
    // still parsed, and a null comment counts as none, while a number or an object is refused.
    if (!ctx.req.body().empty()) {
        ZEV_READ_JSON_BODY(body);
        if (const auto *value = body.if_contains("comment"); value && !value->is_null()) {
            if (!value->is_string())
                co_return invalid_input("comment");
            comment = trimmed(value->as_string());
        }
    }
    // Measured after trimming, so surrounding spaces do not count. The size is in bytes, so a
    // Cyrillic letter in UTF-8 uses up two.
    if (comment.size() > max_invite_comment)
        co_return invalid_input("comment");
    // An invite made with the emergency credential belongs to the service's own account.
    const auto creator = ctx.has_user() ? ctx.user().id : std::string(store::service_bot_id);
    // The token is returned to the caller here along with the link; the invite table keeps only a
    // digest, from which it cannot be read back.
    const auto invite = issue_registration_invite(ctx.app, creator, comment);
    co_return json_response(http::status::ok, object{{"signup_url", invite.signup_url},
                                                     {"signup_path", invite.signup_path},
                                                     {"token", invite.token}});
}

} // namespace

// These routes share the administrator check, which also admits the emergency credential. That
// caller has no user, so a handler here must ask has_user() before using ctx.user().
void add_admin_action_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/admin/news-send", access::administrator, news_send);
    app.routes.add(http::verb::post, "/api/admin/ai-dm-send", access::administrator, ai_dm_send);
    app.routes.add(http::verb::post, "/api/admin/ai-premium-credits", access::administrator, premium_credits);
    app.routes.add(http::verb::post, "/api/admin/registration-invites", access::administrator,
                   registration_invite);
}

} // namespace zev::server::api
