// Sign-in through the fake provider (consent page, decision, code exchange, sign-up) and the
// desktop hand-off, driven over a real socket.
#include "api/oauth_rules.h"
#include "auth/keys.h"
#include "support/service_fixture.h"

#include <boost/json.hpp>
#include <boost/url.hpp>

namespace zev::server::testing {
namespace {

namespace json = boost::json;

// A verifier and its S256 challenge, worked out apart from the service (Python's hashlib).
const std::string verifier = "dBjftJeZ4CVP-mJ0kZ9xVvMBpJ0ZcQxLLqMhNNPTsfw";
// Request and exchange lean on this pair: request_fields() sends the challenge and exchange()
// sends the verifier by default. Changing one constant without the other breaks every exchange
// meant to succeed, and the direct comparison in PkceChallengeAndVerifierForms.
const std::string challenge = "PmrquN0TEpRFaAYvOs5EGgACCKThRMHE8aTwtMFM48I";

// Everything outside letters, digits and "-._~" is percent-encoded, so a "&", "=" or "+" inside a
// value cannot be read as form syntax. A space becomes %20: "openid email profile" travels as
// "openid%20email%20profile".
std::string url_encode(std::string_view text) {
    return boost::urls::encode(text, boost::urls::unreserved_chars);
}

// Serves both as a query string and as a form body. Order and duplicate names are kept, no fields
// give "". Only values are encoded, so keys must be plain names: {a, 1}, {b, "x y"} becomes
// "a=1&b=x%20y".
std::string form_of(const std::vector<std::pair<std::string, std::string>> &fields) {
    std::string out;
    for (const auto &[key, value] : fields)
        out += (out.empty() ? "" : "&") + key + "=" + url_encode(value);
    return out;
}

// One query parameter of an absolute URL, or "" without it.
std::string query_param(const std::string &url, std::string_view key) {
    // The view does not own its text, so `url` has to outlive it. Text that cannot be parsed as a
    // URL throws here, which fails the calling test.
    const boost::urls::url_view view(url);
    const auto found = view.params().find(key);
    // The value is percent-decoded and copied out of the view, so callers compare plain text. A
    // parameter that is present but empty also gives "", the same as a missing one.
    return found == view.params().end() ? std::string() : std::string((*found).value);
}

// The helpers build on each other: request_fields() describes a valid request, code_for() has it
// allowed and takes the code from the redirect, provider_token() exchanges that code, and signup()
// spends the token on an account. The fixture keeps no state of its own between calls; codes,
// tokens and the clock live in the service.
class OAuth : public service_test {
  protected:
    // Built from the running service's port, since redirect addresses are checked against its own
    // origin. There is no trailing slash, so callers add the path themselves.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(service.port()); }

    // A fresh copy of a valid request, for the caller to change or extend. The redirect address
    // must stay equal to the default in exchange(), or codes issued for it are refused there.
    std::vector<std::pair<std::string, std::string>>
    request_fields(const std::string &provider = "google") const {
        return {{"client_id", "zev-local-" + provider},
                {"redirect_uri", origin() + "/"},
                {"scope", "openid email profile"},
                {"state", "state-1"},
                {"code_challenge", challenge}};
    }

    // Takes the fields by value, so the two additions do not reach the caller's list. The
    // challenge method is S256 here without exception; a test of another method has to build its
    // query by hand.
    reply authorize(const std::string &provider,
                    std::vector<std::pair<std::string, std::string>> fields) const {
        fields.emplace_back("response_type", "code");
        fields.emplace_back("code_challenge_method", "S256");
        return service.get("/__fake/oauth/" + provider + "/authorize?" + form_of(fields));
    }

    // Extra headers let a test pose as another page by setting Origin. emplace does not overwrite,
    // so a Content-Type given by the caller would win over the form type.
    reply decide(const std::string &provider, std::vector<std::pair<std::string, std::string>> fields,
                 std::map<std::string, std::string> headers = {}) const {
        headers.emplace("Content-Type", "application/x-www-form-urlencoded");
        return service.send(http::verb::post, "/__fake/oauth/" + provider + "/decide", form_of(fields),
                            headers);
    }

    // The code the provider sends back when `email` allows.
    std::string code_for(const std::string &email, const std::string &provider = "google") const {
        // The provider must be the same in the fields and in the path, because the client id is
        // derived from it and a mismatch is refused.
        auto fields = request_fields(provider);
        fields.emplace_back("decision", "allow");
        fields.emplace_back("email", email);
        fields.emplace_back("name", "Тест");
        const auto res = decide(provider, fields);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. The helpers below that return a value do the same.
        EXPECT_EQ(res.status, 302u) << res.body;
        return query_param(res.header("location"), "code");
    }

    // The defaults match what code_for() requested, so a test overrides just the part it wants
    // wrong. An empty `redirect` stands for the default address, so an empty address cannot be
    // sent through this helper.
    reply exchange(const std::string &code, const std::string &provider = "google",
                   const std::string &code_verifier = verifier, const std::string &redirect = {}) const {
        return service.post("/api/oauth/" + provider + "/exchange",
                            json::object{{"code", code},
                                         {"code_verifier", code_verifier},
                                         {"redirect_uri", redirect.empty() ? origin() + "/" : redirect}});
    }

    // The provider's access token for `email`.
    std::string provider_token(const std::string &email, const std::string &provider = "google") const {
        // Every call goes through consent again and spends a new code, so repeated calls for one
        // e-mail are separate sign-ins.
        const auto res = exchange(code_for(email, provider), provider);
        EXPECT_EQ(res.status, 200u) << res.body;
        return std::string(res.json().at("access_token").as_string());
    }

    // `token` overwrites any access_token in `extra`. Tests that need a token of the wrong type
    // therefore post the body directly.
    reply signup(const std::string &token, const std::string &provider = "google",
                 json::object extra = {}) const {
        extra["access_token"] = token;
        return service.post("/api/oauth/" + provider + "/signup", extra);
    }
};

// The state tries to close a quoted attribute and open a script element, so the page must escape
// it wherever it is echoed.
TEST_F(OAuth, ConsentPageCarriesTheRequestAsTextAndRunsNoScript) {
    const auto res = authorize("yandex", {{"client_id", "zev-local-yandex"},
                                          {"redirect_uri", origin() + "/test"},
                                          {"scope", "login:email login:info"},
                                          {"state", "\"><script>alert(1)</script>"},
                                          {"code_challenge", challenge},
                                          {"force_confirm", "yes"}});
    ASSERT_EQ(res.status, 200u) << res.body;
    EXPECT_NE(res.body.find("Разрешить"), std::string::npos);
    EXPECT_NE(res.body.find("Отказать"), std::string::npos);
    // The absence of a raw tag would also hold if the state had been dropped; the escaped form
    // checked next proves that it is on the page, as text.
    EXPECT_EQ(res.body.find("<script"), std::string::npos);
    EXPECT_NE(res.body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(res.header("content-security-policy").find("default-src 'none'"), std::string::npos);
}

// Each case replaces one field of an otherwise valid request, so the refusal can be put down to
// that field. A 400 without a Location header matters because an address that failed the check
// must not receive a redirect.
TEST_F(OAuth, RefusesABadAuthorizationWithAPageAndNeverRedirects) {
    struct bad_case {
        const char *name;
        std::string provider;
        std::string key;
        std::string value;
    };
    // An empty key matches no field, so the unknown provider is wrong in the path alone. The
    // challenge with markup is 39 + 4 = 43 characters, the length of a real S256 challenge, so its
    // length cannot be what gets it refused. The user-info case keeps the right host and port and
    // differs just by the part before "@".
    const std::vector<bad_case> cases{
        {"unknown provider", "github", "", ""},
        {"client id of the other provider", "google", "client_id", "zev-local-yandex"},
        {"foreign origin", "google", "redirect_uri", "https://evil.example/"},
        {"javascript link", "google", "redirect_uri", "javascript:alert(1)"},
        {"other path", "google", "redirect_uri", origin() + "/api/me"},
        {"dot segments", "google", "redirect_uri", origin() + "/test/../api"},
        {"a query that a code could leak to", "google", "redirect_uri",
         origin() + "/?next=https://evil.example"},
        {"user info", "google", "redirect_uri",
         "http://evil@127.0.0.1:" + std::to_string(service.port()) + "/"},
        {"short challenge", "google", "code_challenge", "abc"},
        {"challenge with markup", "google", "code_challenge", std::string(39, 'a') + "<b/>"},
        {"no state", "google", "state", ""},
        {"huge state", "google", "state", std::string(5000, 's')},
    };
    for (const auto &bad : cases) {
        // Rebuilt for each case, so one bad value does not carry over into the next.
        auto fields = request_fields();
        for (auto &[key, value] : fields) {
            if (key == bad.key)
                value = bad.value;
        }
        const auto res = authorize(bad.provider, fields);
        EXPECT_EQ(res.status, 400u) << bad.name;
        EXPECT_FALSE(res.has_header("location")) << bad.name;
        // The decision checks the same request again: a hand-made form gets no code either.
        fields.emplace_back("decision", "allow");
        fields.emplace_back("email", "x@example.com");
        // code_for() posts the same set of fields, plus a name, and gets its redirect, so the
        // refusal here comes from the altered value or provider.
        const auto decided = decide(bad.provider, fields);
        EXPECT_EQ(decided.status, 400u) << bad.name;
        EXPECT_FALSE(decided.has_header("location")) << bad.name;
    }
    // Only the code flow with S256.
    auto plain = request_fields();
    // Sent without authorize(), which would append S256 as a second method.
    plain.emplace_back("response_type", "code");
    plain.emplace_back("code_challenge_method", "plain");
    EXPECT_EQ(service.get("/__fake/oauth/google/authorize?" + form_of(plain)).status, 400u);
}

// A denial needs no e-mail. It goes to the requested address with the state unchanged, so the page
// can match the answer to its own request, and it carries no code.
TEST_F(OAuth, DenialSendsTheErrorBackWithTheState) {
    auto fields = request_fields();
    fields.emplace_back("decision", "deny");
    const auto res = decide("google", fields);
    ASSERT_EQ(res.status, 302u);
    const auto location = res.header("location");
    EXPECT_TRUE(location.starts_with(origin() + "/?")) << location;
    EXPECT_EQ(query_param(location, "error"), "access_denied");
    EXPECT_EQ(query_param(location, "error_description"), "Пользователь отказал в доступе");
    EXPECT_EQ(query_param(location, "state"), "state-1");
    EXPECT_EQ(query_param(location, "code"), "");
}

TEST_F(OAuth, RefusesADecisionPostedFromAnotherPage) {
    auto fields = request_fields();
    fields.emplace_back("decision", "allow");
    fields.emplace_back("email", "victim@example.com");
    // Inside the loop this name hides the fixture's origin(); the request fields were built before
    // it. "null" is what browsers send for an opaque origin, such as a sandboxed frame, and it
    // must not pass for a missing header.
    for (const std::string origin : {"https://evil.example", "null"}) {
        const auto res = decide("google", fields, {{"Origin", origin}});
        EXPECT_EQ(res.status, 403u) << origin;
        EXPECT_FALSE(res.has_header("location")) << origin;
    }
}

TEST_F(OAuth, ExchangeAnswersTheProviderTokenAndProfileOnce) {
    // Mixed case on purpose: the profile and the id token below must both give the address in
    // lower case.
    const auto code = code_for("Vera@Example.com");
    const auto res = exchange(code);
    ASSERT_EQ(res.status, 200u) << res.body;
    // Kept in a local because `answer` refers into it.
    const auto parsed = res.json();
    const auto &answer = parsed.as_object();
    EXPECT_EQ(answer.at("token_type"), "Bearer");
    EXPECT_EQ(answer.at("expires_in"), 3600);
    EXPECT_TRUE(answer.at("refresh_token").is_null());
    EXPECT_EQ(answer.at("profile").at("email"), "vera@example.com");
    EXPECT_EQ(answer.at("profile").at("email_verified"), true);
    // The id token's payload, as the test page decodes it.
    const std::string id_token(answer.at("id_token").as_string());
    // A JWT is header.payload.signature, so the payload lies between the first and the last dot.
    // In "aa.bbb.c" the dots are at 2 and 6, which gives 6 - 2 - 1 = 3 characters from index 3:
    // "bbb".
    const auto first_dot = id_token.find('.');
    std::string payload;
    ASSERT_TRUE(
        auth::base64url_decode(id_token.substr(first_dot + 1, id_token.rfind('.') - first_dot - 1), payload));
    EXPECT_EQ(json::parse(payload).at("email"), "vera@example.com");

    // The same code with the same correct verifier: the first success has used it up.
    const auto again = exchange(code);
    EXPECT_EQ(again.status, 400u);
    EXPECT_EQ(again.code(), "INVALID_GRANT");
}

TEST_F(OAuth, ExchangeRefusesACodeThatDoesNotMatchItsAuthorization) {
    struct bad_case {
        const char *name;
        std::string provider;
        std::string code_verifier;
        std::string redirect;
    };
    // Each case departs from the authorization in one argument. The first verifier has 43
    // characters, the shortest PKCE allows, so it is wrong by value and not by form. Sending the
    // challenge itself would succeed if the service compared the two without hashing. An empty
    // redirect falls back to the matching one.
    const std::vector<bad_case> cases{
        {"wrong verifier", "google", std::string(43, 'x'), ""},
        {"verifier that is the challenge", "google", challenge, ""},
        {"other provider", "yandex", verifier, ""},
        {"other redirect", "google", verifier, origin() + "/test"},
    };
    for (const auto &bad : cases) {
        // A new code per case, since a refusal spends it; with a shared code the later cases would
        // be refused for the wrong reason.
        const auto code = code_for("someone@example.com");
        const auto res = exchange(code, bad.provider, bad.code_verifier, bad.redirect);
        EXPECT_EQ(res.status, 400u) << bad.name;
        EXPECT_EQ(res.code(), "INVALID_GRANT") << bad.name;
        // A refused code is spent: the right verifier cannot follow a guess.
        EXPECT_EQ(exchange(code).code(), "INVALID_GRANT") << bad.name;
    }
    EXPECT_EQ(exchange("never-issued").code(), "INVALID_GRANT");

    const auto late = code_for("late@example.com");
    // Moves the service's clock 61 seconds on, so the code just issued must have expired by then.
    // This stays last because the shift applies to whatever follows in the test.
    service.control("/__test/clock", json::object{{"offset_ms", 61'000}});
    EXPECT_EQ(exchange(late).code(), "INVALID_GRANT");
}

// The bodies are mostly posted directly, as the helpers can only send strings in these fields. An
// unknown provider is 404 on this API, while the consent page answers 400. legal_accepted must be
// an object, and one holding 5000 characters of text is refused too.
TEST_F(OAuth, ExchangeAndSignupRejectWrongTypes) {
    EXPECT_EQ(service
                  .post("/api/oauth/google/exchange",
                        json::object{{"code", 1}, {"code_verifier", verifier}, {"redirect_uri", "/"}})
                  .status,
              400u);
    EXPECT_EQ(service.post("/api/oauth/google/exchange", json::array{}).status, 400u);
    EXPECT_EQ(service.post("/api/oauth/github/exchange", json::object{}).status, 404u);
    EXPECT_EQ(signup("x", "google", {{"legal_accepted", "yes"}}).status, 400u);
    EXPECT_EQ(
        signup("x", "google", {{"legal_accepted", json::object{{"text", std::string(5000, 'a')}}}}).status,
        400u);
    EXPECT_EQ(service.post("/api/oauth/google/signup", json::object{{"access_token", json::array{}}}).status,
              400u);
}

TEST_F(OAuth, SignupCreatesTheAccountOnceAndSignsTheSamePersonInAgain) {
    const auto first = signup(provider_token("New.Person+tag@example.com"), "google",
                              {{"legal_accepted", json::object{{"terms", "2026-04-17"}}}});
    ASSERT_EQ(first.status, 200u) << first.body;
    const auto first_answer = first.json();
    const auto &made = first_answer.as_object();
    EXPECT_EQ(made.at("created"), true);
    EXPECT_EQ(made.at("email"), "new.person+tag@example.com");
    const std::string username(made.at("username").as_string());
    // The name comes from the local part: "new.person+tag" without punctuation is "newpersontag",
    // cut to 11 characters, then "_" and a four-character suffix, 11 + 1 + 4 = 16. The suffix is
    // not fixed, so just the prefix and the length are checked.
    EXPECT_TRUE(username.starts_with("newpersonta_")) << username;
    EXPECT_EQ(username.size(), 16u);
    // Shows that the token returned by sign-up is a working session for the service's own API,
    // unlike the provider's token that was handed in.
    const auto me =
        service.get("/api/me/capabilities",
                    {{"Authorization", "Bearer " + std::string(made.at("access_token").as_string())}});
    EXPECT_EQ(me.status, 200u);

    // Written in lower case this time, so finding the same user also shows that letter case does
    // not split an account.
    const auto second = signup(provider_token("new.person+tag@example.com"));
    ASSERT_EQ(second.status, 200u);
    EXPECT_EQ(second.json().at("created"), false);
    EXPECT_EQ(second.json().at("user_id"), made.at("user_id"));
    // The same e-mail at the other provider is the same account.
    const auto yandex = signup(provider_token("new.person+tag@example.com", "yandex"), "yandex");
    EXPECT_EQ(yandex.json().at("user_id"), made.at("user_id"));
}

TEST_F(OAuth, SignupLinksTheAccountWithThatEmailAndHonoursClosedRegistration) {
    const auto ann = service.seed_user("ann", "ann-pass-123", "ann@example.com");
    // Closed after ann exists. Linking a known e-mail must still work, as it creates nothing; the
    // stranger gets through the provider's steps and is stopped at sign-up alone.
    service.control("/__test/config", json::object{{"open_registration", false}});
    const auto linked = signup(provider_token("ANN@example.com"));
    ASSERT_EQ(linked.status, 200u) << linked.body;
    EXPECT_EQ(linked.json().at("user_id"), json::value(ann.id));
    EXPECT_EQ(linked.json().at("created"), false);

    const auto stranger = signup(provider_token("stranger@example.com"));
    EXPECT_EQ(stranger.status, 403u);
    EXPECT_EQ(stranger.code(), "REGISTRATION_CLOSED");
}

TEST_F(OAuth, SignupRefusesAnUnknownExpiredOrForeignProviderToken) {
    EXPECT_EQ(signup("made-up").code(), "INVALID_GRANT");
    const auto google = provider_token("g@example.com");
    // A real token, still unexpired, is refused because the other provider issued it.
    EXPECT_EQ(signup(google, "yandex").code(), "INVALID_GRANT");
    // 3601 seconds, one past the expires_in of 3600 that the exchange announces.
    service.control("/__test/clock", json::object{{"offset_ms", 3601'000}});
    EXPECT_EQ(signup(google).code(), "INVALID_GRANT");
}

// The page that starts a hand-off keeps the secret; complete() needs the id and a signed-in user's
// token, and consume() needs the id with the secret. User tokens come from seed_user here, so no
// provider step is involved.
class DesktopHandoff : public OAuth {
  protected:
    struct handoff {
        std::string id;
        std::string secret;
    };

    // The secret is read from this answer and is later needed by consume(), so both values are
    // returned together.
    handoff start() const {
        const auto res = service.post_json("/api/oauth/desktop-handoff/start", "{}");
        EXPECT_EQ(res.status, 200u) << res.body;
        const auto parsed = res.json();
        const auto &body = parsed.as_object();
        EXPECT_TRUE(body.at("expires_at").is_string());
        return {std::string(body.at("id").as_string()), std::string(body.at("secret").as_string())};
    }

    reply complete(const std::string &id, const std::string &token) const {
        return service.post("/api/oauth/desktop-handoff/complete",
                            json::object{{"id", id}, {"access_token", token}});
    }

    reply consume(const std::string &id, const std::string &secret) const {
        return service.post("/api/oauth/desktop-handoff/consume",
                            json::object{{"id", id}, {"secret", secret}});
    }
};

TEST_F(DesktopHandoff, PendingUntilCompletedThenOneFreshTokenThenGone) {
    const auto user = service.seed_user("dora", "dora-pass-1");
    const auto h = start();
    // Polling early with the right secret is answered 202 and does not use the hand-off up: the
    // same id is completed and taken below.
    const auto pending = consume(h.id, h.secret);
    EXPECT_EQ(pending.status, 202u);
    EXPECT_EQ(pending.json().at("status"), "pending");

    // A rejected token leaves the hand-off open, which the next line relies on. Once completed, it
    // cannot be completed again, even by the same user.
    EXPECT_EQ(complete(h.id, "not-a-token").code(), "INVALID_TOKEN");
    ASSERT_EQ(complete(h.id, user.token).status, 200u);
    EXPECT_EQ(complete(h.id, user.token).code(), "HANDOFF_ALREADY_COMPLETED");

    const auto taken = consume(h.id, h.secret);
    ASSERT_EQ(taken.status, 200u) << taken.body;
    const auto parsed = taken.json();
    const auto &body = parsed.as_object();
    EXPECT_EQ(body.at("user_id"), json::value(user.id));
    EXPECT_EQ(body.at("username"), "dora");
    EXPECT_EQ(body.at("created"), false);
    // The desktop gets a token of its own, not a copy of the one passed to complete().
    EXPECT_NE(body.at("access_token"), json::value(user.token));

    // Taking the token removes the hand-off, so the right secret now gets the same 404 as an
    // unknown id.
    const auto twice = consume(h.id, h.secret);
    EXPECT_EQ(twice.status, 404u);
    EXPECT_FALSE(twice.json().as_object().contains("access_token"));
}

TEST_F(DesktopHandoff, WrongSecretsGetNothingAndTheFifthEndsTheHandoff) {
    const auto user = service.seed_user("eve", "eve-pass-12");
    const auto h = start();
    ASSERT_EQ(complete(h.id, user.token).status, 200u);
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_EQ(consume(h.id, "guess-" + std::to_string(attempt)).code(), "FORBIDDEN");
    // Still there for its owner after four guesses...
    const auto other = start();
    ASSERT_EQ(complete(other.id, user.token).status, 200u);
    // The fifth miss is itself still answered 403; that it ended the hand-off shows only in the
    // next call, where the correct secret gets 404.
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_EQ(consume(other.id, "guess").status, 403u);
    // ...but not after five.
    EXPECT_EQ(consume(other.id, other.secret).status, 404u);
    // Checked last on purpose: `h` stands at four misses, and the five on `other` have not been
    // added to them, so misses are counted per hand-off.
    EXPECT_EQ(consume(h.id, h.secret).status, 200u);
}

TEST_F(DesktopHandoff, ExpiresAfterFiveMinutes) {
    const auto user = service.seed_user("fay", "fay-pass-12");
    // Two hand-offs, because expiry is checked at both steps: one is still waiting for complete(),
    // the other is completed and waiting for consume().
    const auto unfinished = start();
    const auto finished = start();
    ASSERT_EQ(complete(finished.id, user.token).status, 200u);
    // 5 * 60,000 + 1,000 = 301,000 ms, one second past the five minutes. An expired hand-off is
    // told apart from an unknown one: consume() answers 410, not 404.
    service.control("/__test/clock", json::object{{"offset_ms", 5 * 60'000 + 1'000}});
    EXPECT_EQ(complete(unfinished.id, user.token).code(), "HANDOFF_EXPIRED");
    const auto late = consume(finished.id, finished.secret);
    EXPECT_EQ(late.status, 410u);
    EXPECT_FALSE(late.json().as_object().contains("access_token"));
}

// Any string is a well-formed id, so markup or 100,000 characters are simply not found, while a
// number or an object is a malformed body and gets 400. The last request sends a valid "{}" under
// the wrong content type, which alone earns the 415.
TEST_F(DesktopHandoff, RejectsUnknownIdsAndHostileBodies) {
    const auto user = service.seed_user("gus", "gus-pass-12");
    EXPECT_EQ(complete("no-such-id", user.token).code(), "NOT_FOUND");
    EXPECT_EQ(consume("\"><img src=x>", "s").code(), "NOT_FOUND");
    EXPECT_EQ(consume(std::string(100'000, 'a'), "s").status, 404u);
    EXPECT_EQ(
        service.post("/api/oauth/desktop-handoff/consume", json::object{{"id", 7}, {"secret", "s"}}).status,
        400u);
    EXPECT_EQ(
        service.post("/api/oauth/desktop-handoff/complete", json::object{{"id", json::object{}}}).status,
        400u);
    // Start needs nothing but "{}", and no version header.
    EXPECT_EQ(service
                  .send(http::verb::post, "/api/oauth/desktop-handoff/start", "{}",
                        {{"Content-Type", "text/plain"}})
                  .status,
              415u);
}

TEST(OAuthRules, RedirectAddressesAreThePagesOwnOrigins) {
    // Being listed is necessary but not enough: the second origin is in the list and its address
    // is still refused below. For the first, an empty path, "/" and "/test" pass and the scheme
    // may be in capitals, while another port, a fragment or a "//" path fails.
    const std::vector<std::string> origins{"http://127.0.0.1:8787", "zev://desktop.localhost"};
    EXPECT_TRUE(api::is_allowed_redirect_uri("http://127.0.0.1:8787", origins));
    EXPECT_TRUE(api::is_allowed_redirect_uri("http://127.0.0.1:8787/", origins));
    EXPECT_TRUE(api::is_allowed_redirect_uri("HTTP://127.0.0.1:8787/test", origins));
    EXPECT_FALSE(api::is_allowed_redirect_uri("http://127.0.0.1:8788/", origins));
    EXPECT_FALSE(api::is_allowed_redirect_uri("zev://desktop.localhost/", origins));
    EXPECT_FALSE(api::is_allowed_redirect_uri("http://127.0.0.1:8787/#x", origins));
    EXPECT_FALSE(api::is_allowed_redirect_uri("http://127.0.0.1:8787//evil.example", origins));
    EXPECT_FALSE(api::is_allowed_redirect_uri("", origins));
}

TEST(OAuthRules, PkceChallengeAndVerifierForms) {
    // Ties the two constants at the top together through the service's own function.
    EXPECT_EQ(api::pkce_s256(verifier), challenge);
    EXPECT_TRUE(api::is_pkce_challenge(challenge));
    // PKCE verifiers have 43 to 128 characters, so 42 and 129 fall just outside. The 43 plus signs
    // have a valid length and fail on the character, which belongs to plain base64 but not to the
    // URL-friendly alphabet.
    EXPECT_FALSE(api::is_pkce_verifier(std::string(42, 'a')));
    EXPECT_FALSE(api::is_pkce_verifier(std::string(129, 'a')));
    EXPECT_FALSE(api::is_pkce_verifier(std::string(43, '+')));
}

} // namespace
} // namespace zev::server::testing
