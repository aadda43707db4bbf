// Controls that end-to-end tests use to set the service up and to make it misbehave. The
// pipeline answers /__test/ only in test mode.
#include "api/routes.h"
#include "auth/password.h"
#include "http/app.h"
#include "http/response.h"

#include <cctype>

namespace zev::server {
namespace {

using boost::json::object;
using boost::json::value;

bool is_valid_username(std::string_view name)
{
    if (name.empty() || name.size() > 16)
        return false;
    for (char c : name) {
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

net::awaitable<response> reset(request_context &ctx)
{
    auto &app = ctx.app;
    {
        std::lock_guard lock(app.db_mutex);
        app.users.delete_all_people();
    }
    app.reset_settings();
    app.faults.clear();
    app.limiter.clear();
    app.shift_clock(0);
    co_return ok_response();
}

net::awaitable<response> seed(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    auto &app = ctx.app;
    boost::json::array created;
    const auto *users = body.if_contains("users");
    if (users && !users->is_array())
        co_return invalid_input("users");
    for (const auto &item : users ? users->as_array() : boost::json::array{}) {
        if (!item.is_object())
            co_return invalid_input("users");
        const auto &u = item.as_object();
        const auto *username = u.if_contains("username");
        const auto *email = u.if_contains("email");
        const auto *password = u.if_contains("password");
        if (!username || !username->is_string() || !is_valid_username(username->as_string()))
            co_return invalid_input("username");
        if (!email || !email->is_string() || email->as_string().empty())
            co_return invalid_input("email");
        if (password && !password->is_string())
            co_return invalid_input("password");

        store::new_user user;
        user.username = std::string(username->as_string());
        user.email = std::string(email->as_string());
        if (const auto *admin = u.if_contains("admin"); admin && admin->is_bool())
            user.is_admin = admin->as_bool();
        user.email_verified = true;
        if (const auto *verified = u.if_contains("verified"); verified && verified->is_bool())
            user.email_verified = verified->as_bool();
        if (password) {
            const std::string plain(password->as_string());
            user.password_hash = co_await net::co_spawn(
                app.hash_pool,
                [&]() -> net::awaitable<std::optional<std::string>> { co_return auth::hash_password(plain); },
                net::use_awaitable);
            if (!user.password_hash)
                co_return error_response(http::status::internal_server_error, "INTERNAL");
        }
        std::pair<std::optional<store::user_record>, store::create_user_error> result;
        {
            std::lock_guard lock(app.db_mutex);
            result = app.users.create(user, app.now_ms());
        }
        if (result.second == store::create_user_error::username_taken)
            co_return error_response(http::status::conflict, "USERNAME_TAKEN");
        if (result.second == store::create_user_error::email_taken)
            co_return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
        created.push_back(object{{"username", result.first->username},
                                 {"user_id", result.first->id},
                                 {"token", app.issue_token(*result.first)}});
    }
    co_return json_response(http::status::ok, object{{"ok", true}, {"users", std::move(created)}});
}

net::awaitable<response> token(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    const auto *username = body.if_contains("username");
    if (!username || !username->is_string())
        co_return invalid_input("username");
    std::optional<store::user_record> user;
    {
        std::lock_guard lock(ctx.app.db_mutex);
        user = ctx.app.users.find_by_username(username->as_string());
    }
    if (!user || user->is_bot)
        co_return error_response(http::status::not_found, "USER_NOT_FOUND");
    co_return json_response(http::status::ok, object{{"ok", true}, {"token", ctx.app.issue_token(*user)}});
}

net::awaitable<response> revoke(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    const auto *username = body.if_contains("username");
    if (!username || !username->is_string())
        co_return invalid_input("username");
    std::lock_guard lock(ctx.app.db_mutex);
    const auto user = ctx.app.users.find_by_username(username->as_string());
    if (!user)
        co_return error_response(http::status::not_found, "USER_NOT_FOUND");
    ctx.app.users.raise_token_version(user->id);
    co_return ok_response();
}

net::awaitable<response> config(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    runtime_settings next = ctx.app.settings();
    for (const auto &[key, val] : body) {
        if (key == "open_registration" || key == "rate_limits") {
            if (!val.is_bool())
                co_return invalid_input(key);
            (key == "open_registration" ? next.open_registration : next.rate_limits) = val.as_bool();
        } else if (key == "min_client_version" || key == "update_url") {
            auto &target = key == "min_client_version" ? next.min_client_version : next.update_url;
            if (val.is_null())
                target.reset();
            else if (val.is_string())
                target = std::string(val.as_string());
            else
                co_return invalid_input(key);
        }
        // Keys of other areas are left to their own routes.
    }
    ctx.app.update_settings([&](runtime_settings &s) { s = next; });
    co_return ok_response();
}

net::awaitable<response> clock(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    const auto *offset = body.if_contains("offset_ms");
    if (!offset || !offset->is_number())
        co_return invalid_input("offset_ms");
    boost::system::error_code ec;
    const auto ms = offset->to_number<std::int64_t>(ec);
    if (ec)
        co_return invalid_input("offset_ms");
    ctx.app.shift_clock(ms);
    co_return ok_response();
}

net::awaitable<response> add_fault(request_context &ctx)
{
    ZEV_READ_JSON_BODY(body);
    if (const auto *code = body.if_contains("force_version_code")) {
        if (!code->is_string() || (code->as_string() != "CLIENT_VERSION_REQUIRED" &&
                                   code->as_string() != "CLIENT_VERSION_INVALID" &&
                                   code->as_string() != "CLIENT_VERSION_TOO_LOW"))
            co_return invalid_input("force_version_code");
        forced_version_block block{std::string(code->as_string()), std::nullopt};
        if (const auto *min = body.if_contains("min_version"); min && min->is_string())
            block.min_version = std::string(min->as_string());
        ctx.app.faults.force_version(std::move(block));
        co_return ok_response();
    }

    fault f;
    const auto *prefix = body.if_contains("path_prefix");
    if (!prefix || !prefix->is_string() || prefix->as_string().empty() || prefix->as_string().front() != '/')
        co_return invalid_input("path_prefix");
    f.path_prefix = std::string(prefix->as_string());
    if (const auto *method = body.if_contains("method")) {
        if (!method->is_string())
            co_return invalid_input("method");
        std::string upper(method->as_string());
        for (auto &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        f.method = upper;
    }
    if (const auto *status = body.if_contains("status")) {
        if (!status->is_int64() || status->as_int64() < 200 || status->as_int64() > 599)
            co_return invalid_input("status");
        f.status = static_cast<unsigned>(status->as_int64());
    }
    if (const auto *text = body.if_contains("body")) {
        // A JSON value is sent as its text, a text as it is (to test unparsable answers).
        f.body = text->is_string() ? std::string(text->as_string()) : boost::json::serialize(*text);
    }
    if (const auto *delay = body.if_contains("delay_ms")) {
        if (!delay->is_int64() || delay->as_int64() < 0 || delay->as_int64() > 600'000)
            co_return invalid_input("delay_ms");
        f.delay = std::chrono::milliseconds(delay->as_int64());
    }
    if (const auto *hang = body.if_contains("hang"); hang && hang->is_bool())
        f.hang = hang->as_bool();
    if (const auto *drop = body.if_contains("drop"); drop && drop->is_bool())
        f.drop = drop->as_bool();
    if (const auto *times = body.if_contains("times")) {
        if (!times->is_int64() || times->as_int64() < 1)
            co_return invalid_input("times");
        f.times = static_cast<int>(times->as_int64());
    }
    if (!f.status && !f.hang && !f.drop && f.delay.count() == 0)
        co_return invalid_input("status");
    ctx.app.faults.add(std::move(f));
    co_return ok_response();
}

net::awaitable<response> clear_faults(request_context &ctx)
{
    ctx.app.faults.clear();
    co_return ok_response();
}

#undef ZEV_READ_BODY

} // namespace

void add_test_control_routes(app_context &app)
{
    app.routes.add(http::verb::post, "/__test/reset", reset);
    app.routes.add(http::verb::post, "/__test/seed", seed);
    app.routes.add(http::verb::post, "/__test/token", token);
    app.routes.add(http::verb::post, "/__test/revoke", revoke);
    app.routes.add(http::verb::post, "/__test/config", config);
    app.routes.add(http::verb::post, "/__test/clock", clock);
    app.routes.add(http::verb::post, "/__test/faults", add_fault);
    app.routes.add(http::verb::delete_, "/__test/faults", clear_faults);
}

} // namespace zev::server
