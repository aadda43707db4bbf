/*
 * Builds the shared service state and gives handlers their common request steps. Construction
 * opens the database and loads the token key from the data directory, then migrates the schema.
 * Per request, authenticate turns a bearer token into a current user, and read_json_object with
 * text_field turns the body into checked values. Tokens are issued and checked against one
 * shiftable clock, so both sides agree on the time.
 */
#include "http/app.h"

#include "auth/keys.h"
#include "http/response.h"
#include "realtime/ws_entry.h"
#include "store/migrations.h"

#include <boost/url.hpp>

namespace zev::server {
namespace {

// Runs in the constructor's initialiser list, so the private directory exists before the database
// opens its file there.
std::filesystem::path database_file(const server_config &config)
{
    auth::ensure_private_dir(config.data_dir);
    return config.data_dir / "zev.sqlite3";
}

std::vector<unsigned char> token_key(const server_config &config)
{
    auth::ensure_private_dir(config.data_dir);
    return auth::load_or_create_key(config.data_dir / "jwt.key", 32);
}

} // namespace

// Members initialise in declaration order, config first; the helpers read that member because cfg
// has already been moved from. initial_settings_ keeps the start-up copy that reset_settings
// restores.
app_context::app_context(server_config cfg, net::any_io_executor executor)
    : config(std::move(cfg)), io(std::move(executor)), db(database_file(config)), tokens(token_key(config)),
      settings_(config.settings), initial_settings_(config.settings), bound_port_(config.port)
{
    store::migrate(db);
}

app_context::~app_context()
{
    // Hashing must end here: db and tokens are declared after hash_pool, so they are destroyed
    // before it. stop drops jobs not yet begun and join waits for running ones.
    hash_pool.stop();
    hash_pool.join();
}

std::int64_t app_context::now_ms() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + clock_offset_ms_.load();
}

runtime_settings app_context::settings() const
{
    std::lock_guard lock(settings_mutex_);
    return settings_;
}

void app_context::update_settings(const std::function<void(runtime_settings &)> &change)
{
    // The callback runs with this non-recursive mutex held, so calling settings() or update_url()
    // inside it would deadlock.
    std::lock_guard lock(settings_mutex_);
    change(settings_);
}

void app_context::reset_settings()
{
    std::lock_guard lock(settings_mutex_);
    settings_ = initial_settings_;
}

std::string app_context::public_base_url() const
{
    if (!config.public_base_url.empty())
        return config.public_base_url;
    return "http://127.0.0.1:" + std::to_string(bound_port_);
}

void app_context::set_bound_port(std::uint16_t port) { bound_port_ = port; }

std::string app_context::update_url() const
{
    auto chosen = settings().update_url;
    if (chosen && !chosen->empty())
        return *chosen;
    return public_base_url() + "/loading/update";
}

std::string app_context::issue_token(const store::user_record &user)
{
    auth::token_claims claims;
    claims.sub = user.id;
    claims.iat = now_s();
    claims.exp = claims.iat + config.token_lifetime.count();
    // authenticate compares this with the stored version, so changing the user's version voids
    // tokens issued earlier.
    claims.tv = user.token_version;
    claims.jti = auth::random_uuid_v4();
    return tokens.sign(claims);
}

// Returns the first match, decoded. For "/x?a&b=1", a gives an empty text, b gives "1" and c gives
// nullopt, as does a target that fails to parse.
std::optional<std::string> request_context::query(std::string_view key) const
{
    const auto target = std::string_view(req.target().data(), req.target().size());
    const auto question = target.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed)
        return std::nullopt;
    for (const auto &param : parsed->params()) {
        if (param.key == key)
            return param.has_value ? param.value : std::string();
    }
    return std::nullopt;
}

std::optional<response> authenticate(request_context &ctx)
{
    const auto header = ctx.req[http::field::authorization];
    constexpr std::string_view scheme = "Bearer ";
    // The size test comes first so that at least one token character is left after the scheme;
    // "bearer x" passes because case is ignored.
    if (header.size() <= scheme.size() || !boost::beast::iequals(header.substr(0, scheme.size()), scheme))
        return error_response(http::status::unauthorized, "AUTH_REQUIRED");
    const auto token = std::string_view(header.data() + scheme.size(), header.size() - scheme.size());
    const auto verified = ctx.app.tokens.verify(token, ctx.app.now_s());
    if (!verified.claims)
        return error_response(http::status::unauthorized, "INVALID_TOKEN");

    std::optional<store::user_record> user;
    {
        std::lock_guard lock(ctx.app.db_mutex);
        user = ctx.app.users.find_by_id(verified.claims->sub);
    }
    // These refusals give the same INVALID_TOKEN as a failed verification, so the answer does not
    // reveal which check failed.
    if (!user || user->deleted || user->is_bot || user->token_version != verified.claims->tv)
        return error_response(http::status::unauthorized, "INVALID_TOKEN");
    ctx.log_user = user->id;
    ctx.user = std::move(user);
    return std::nullopt;
}

std::variant<boost::json::object, response> read_json_object(const request_context &ctx)
{
    // Tested before parsing, so an oversized body costs no parse; exactly the limit passes.
    if (ctx.req.body().size() > ctx.app.config.limits.max_json_body_bytes)
        return error_response(http::status::payload_too_large, "TOO_LARGE");
    boost::system::error_code ec;
    auto value = boost::json::parse(ctx.req.body(), ec);
    if (ec || !value.is_object())
        return error_response(http::status::bad_request, "INVALID_INPUT", "Тело запроса должно быть JSON-объектом");
    return std::move(value.as_object());
}

std::variant<std::optional<std::string>, field_error> text_field(const boost::json::object &body, std::string_view key)
{
    const auto *value = body.if_contains(key);
    if (!value || value->is_null())
        return std::optional<std::string>{};
    if (!value->is_string())
        return field_error{std::string(key)};
    return std::optional<std::string>{std::string(value->as_string())};
}

response invalid_input(std::string_view key)
{
    return error_response(http::status::bad_request, "INVALID_INPUT", "Неверное поле: " + std::string(key));
}

} // namespace zev::server
