// The fake OAuth provider of the local profile (Google and Yandex stand in alike): a consent
// page, and the decision that sends the browser back with a single-use code bound to the PKCE
// challenge, or with "access_denied".
#include "api/account_rules.h"
#include "api/oauth_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "standins/fake_oauth_page.h"
#include "store/oauth.h"

#include <boost/url.hpp>
#include <functional>

namespace zev::server::api {
namespace {

// A code's expiry is its issue time plus this: one issued at 1 000 000 ms is stored with expiry 1
// 060 000.
constexpr std::int64_t code_lifetime_ms = 60'000;
// The bound is inclusive and counts bytes, as std::string::size() does: a state of 1024 bytes
// passes, 1025 is refused.
constexpr std::size_t max_state_length = 1024;
constexpr std::size_t max_scope_length = 256;
constexpr std::size_t max_name_length = 128;

using field_reader = std::function<std::optional<std::string>(std::string_view)>;

// A refusal ends on the provider's own 400 page and is not sent to redirect_uri, because that
// address may be the very thing that failed the check.
response refusal(const request_context &ctx, std::string_view reason) {
    return stand_in_page_response(http::status::bad_request, standins::refusal_page(reason), ctx.req.version());
}

// Works on a copy, so adding the server's own base URL leaves the configured list as it was.
std::vector<std::string> redirect_origins(const app_context &app) {
    auto origins = app.config.allowed_origins;
    origins.push_back(app.public_base_url());
    return origins;
}

// Every check of an authorization request, for the page and again for the decision: the
// request, or why the provider refuses it.
std::variant<standins::consent_request, std::string> read_request(const request_context &ctx,
                                                                  const field_reader &field) {
    // The provider comes from the path, not from the field reader, and is checked before it serves
    // as a key into the client ids.
    const auto provider = ctx.params.at("provider");
    if (!is_oauth_provider(provider))
        return std::string("Неизвестный провайдер.");
    standins::consent_request request;
    request.provider = provider;
    // An absent field is read as an empty string, so the checks below cover both cases. An absent
    // scope is accepted, since only its upper length is checked; an empty state is refused.
    request.client_id = field("client_id").value_or("");
    request.redirect_uri = field("redirect_uri").value_or("");
    request.scope = field("scope").value_or("");
    request.state = field("state").value_or("");
    request.code_challenge = field("code_challenge").value_or("");
    // Looked up with find, so a provider that has no configured client id is refused like one
    // whose id differs.
    const auto expected_client = ctx.app.config.oauth_client_ids.find(provider);
    if (expected_client == ctx.app.config.oauth_client_ids.end() ||
        request.client_id != expected_client->second)
        return std::string("Неизвестный client_id.");
    // redirect_back relies on this check: it sends the browser to whatever address it is given.
    if (!is_allowed_redirect_uri(request.redirect_uri, redirect_origins(ctx.app)))
        return std::string("Адрес возврата не разрешён для этого клиента.");
    if (!is_pkce_challenge(request.code_challenge))
        return std::string("Нужен code_challenge по S256.");
    if (request.state.empty() || request.state.size() > max_state_length)
        return std::string("Нужен state.");
    if (request.scope.size() > max_scope_length)
        return std::string("Слишком длинный scope.");
    return request;
}

// response_type and code_challenge_method are checked here only; decide does not read them again.
// The remaining checks sit in read_request, which both handlers call.
net::awaitable<response> authorize(request_context &ctx) {
    // The reader hides where a field comes from: the query string here, the posted form in decide.
    const field_reader query = [&](std::string_view key) { return ctx.query(key); };
    if (query("response_type") != "code")
        co_return refusal(ctx, "Поддерживается только response_type=code.");
    if (query("code_challenge_method") != "S256")
        co_return refusal(ctx, "Нужен code_challenge_method=S256.");
    auto request = read_request(ctx, query);
    if (auto *reason = std::get_if<std::string>(&request))
        co_return refusal(ctx, *reason);
    co_return stand_in_page_response(http::status::ok,
                            standins::consent_page(std::get<standins::consent_request>(request)),
                            ctx.req.version());
}

// Appends the parameters to those redirect_uri already has: "/cb?x=1" becomes
// "/cb?x=1&code=...&state=...". The URL library percent-encodes each value, so an "&" within state
// cannot start a parameter of its own. The url constructor throws on text it cannot parse, so pass
// only an address that read_request accepted.
response redirect_back(const request_context &ctx, const std::string &redirect_uri,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> params) {
    boost::urls::url target(redirect_uri);
    // An address that is a bare origin gets "/" as its path, so the query does not follow the host
    // directly.
    if (target.encoded_path().empty())
        target.set_path("/");
    for (const auto &[key, value] : params)
        target.params().append({key, value});
    response res{http::status::found, ctx.req.version()};
    res.set(http::field::location, target.buffer());
    // The Location holds the single-use code, so the answer must not be cached, nor its address
    // passed on as a referrer.
    res.set(http::field::cache_control, "no-store");
    res.set("Referrer-Policy", "no-referrer");
    res.prepare_payload();
    return res;
}

// Returns nothing for a malformed e-mail or an overlong name. The address is normalized before it
// is checked and hashed, so spellings that normalize alike give one subject.
std::optional<store::oauth_identity> read_identity(const std::string &provider, const field_reader &form) {
    const auto email = normalize_email(form("email").value_or(""));
    if (!is_email_form(email))
        return std::nullopt;
    auto name = trimmed(form("name").value_or(""));
    if (name.size() > max_name_length)
        return std::nullopt;
    if (name.empty())
        name = email.substr(0, email.find('@'));
    // The same e-mail is the same person at this provider, sign-in after sign-in.
    return store::oauth_identity{auth::sha256_hex(provider + ":" + email).substr(0, 24), email, name};
}

net::awaitable<response> decide(request_context &ctx) {
    // Comes before the body is looked at, so a form posted from another page cannot obtain a code.
    if (!posted_from_own_page(ctx))
        co_return stand_in_page_response(http::status::forbidden,
                                standins::refusal_page("Форма отправлена не со страницы провайдера."),
                                ctx.req.version());
    // Compared as a prefix because a browser may add a parameter such as "; charset=utf-8".
    const auto type = ctx.req[http::field::content_type];
    if (!type.starts_with("application/x-www-form-urlencoded"))
        co_return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE");
    const auto parsed = boost::urls::parse_query(ctx.req.body());
    if (!parsed)
        co_return refusal(ctx, "Форма не читается.");
    // The option makes "+" read as a space, as HTML forms encode it: "Anna+B" gives "Anna B". The
    // parsed query is a view into the request body, so the body must stay unchanged while the
    // reader is in use.
    const auto params = boost::urls::params_view(*parsed, boost::urls::encoding_opts{true});
    const field_reader form = [&](std::string_view key) -> std::optional<std::string> {
        // With a repeated key the first one counts. A key without "=" has no value and is treated
        // as absent.
        const auto found = params.find(key);
        if (found == params.end() || !(*found).has_value)
            return std::nullopt;
        return std::string((*found).value);
    };
    // The fields have been through the browser since the consent page was shown and may have
    // changed, so the full check runs again before any redirect.
    auto read = read_request(ctx, form);
    if (auto *reason = std::get_if<std::string>(&read))
        co_return refusal(ctx, *reason);
    const auto &request = std::get<standins::consent_request>(read);

    // Anything but exactly "allow", a missing decision included, is a denial. It is answered
    // before the identity is read, so refusing consent needs no valid e-mail.
    if (form("decision") != "allow")
        co_return redirect_back(ctx, request.redirect_uri,
                                {{"error", "access_denied"},
                                 {"error_description", "Пользователь отказал в доступе"},
                                 {"state", request.state}});
    const auto identity = read_identity(request.provider, form);
    if (!identity)
        co_return refusal(ctx, "Укажите корректный e-mail и имя не длиннее 128 символов.");

    auto &app = ctx.app;
    // The plain code leaves only in the redirect; the store gets its SHA-256, so whoever redeems a
    // code must hash it before the lookup.
    const auto code = auth::random_link_secret();
    const auto now = app.now_ms();
    store::oauth_code stored{request.provider,       request.client_id, request.redirect_uri,
                             request.code_challenge, *identity,         now + code_lifetime_ms};
    // The write finishes before the redirect is built, so the browser cannot return with a code
    // that is not stored yet.
    app.db.write([&](store::write_transaction &tx) {
        store::store_oauth_code(tx.db, auth::sha256_hex(code), stored, now);
    });
    co_return redirect_back(ctx, request.redirect_uri, {{"code", code}, {"state", request.state}});
}

} // namespace

// The ":provider" segment is what read_request takes from ctx.params, so the name must stay the
// same in both paths.
void add_fake_oauth_routes(app_context &app) {
    app.routes.add(http::verb::get, "/__fake/oauth/:provider/authorize", access::loopback, authorize);
    app.routes.add(http::verb::post, "/__fake/oauth/:provider/decide", access::loopback, decide);
}

} // namespace zev::server::api
