/*
 * Tests the token signer on its own, then sign-in, access checks, fault controls and size limits
 * of a running service. The token tests call the signer directly with fixed keys and made-up
 * times, so no clock is involved, and each runs sodium_init first. The fixture tests each get a
 * new service on a new temporary directory and speak to it over a loopback socket. Users, clock
 * shifts, limits and faults set through the /__test routes therefore do not carry over from one
 * test to the next.
 */
#include "auth/jwt.h"
#include "auth/keys.h"
#include "support/service_fixture.h"

#include <sodium.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace zev::server::testing {
namespace {

std::vector<unsigned char> key_of(unsigned char fill) {
    return std::vector<unsigned char>(32, fill);
}

auth::token_claims claims_for(std::string sub, std::int64_t exp) {
    auth::token_claims claims;
    claims.sub = std::move(sub);
    claims.iat = 1000;
    claims.exp = exp;
    claims.tv = 1;
    claims.jti = "j";
    return claims;
}

// Builds a token by hand, for forms the signer never makes.
std::string forge(const std::string &header_json, const std::string &payload_json,
                  const std::string &signature) {
    return auth::base64url_encode(header_json) + "." + auth::base64url_encode(payload_json) + "." +
           auth::base64url_encode(signature);
}

// The check time is one second before the expiry of 5000, the last moment at which the token still
// holds; the next test finds it expired at exactly 5000.
TEST(TokenSigner, VerifiesItsOwnTokensAndReadsTheClaims) {
    // sodium_init returns 0 the first time, 1 when the library is already set up and a negative
    // number on failure, so a repeat call from another test passes.
    ASSERT_GE(sodium_init(), 0);
    const auth::token_signer signer(key_of(7));
    const auto token = signer.sign(claims_for("user-1", 5000));
    const auto verified = signer.verify(token, 4999);
    ASSERT_TRUE(verified.claims);
    EXPECT_EQ(verified.claims->sub, "user-1");
    EXPECT_EQ(verified.claims->tv, 1);
}

TEST(TokenSigner, RejectsTamperedForeignAndExpiredTokens) {
    ASSERT_GE(sodium_init(), 0);
    const auth::token_signer signer(key_of(7));
    const auth::token_signer other(key_of(8));
    const auto token = signer.sign(claims_for("user-1", 5000));
    const auto dot = token.rfind('.');
    const auto payload_start = token.find('.') + 1;

    // Keeps the original header and signature around a new payload. substr(dot) brings its own dot
    // along, so none is added after the payload.
    std::string swapped_payload = token.substr(0, payload_start) +
                                  auth::base64url_encode(R"({"sub":"admin","exp":5000,"tv":1})") +
                                  token.substr(dot);
    std::string flipped = token;
    // A character in the middle: the last one also carries padding bits.
    flipped[dot + 5] = flipped[dot + 5] == 'A' ? 'B' : 'A';

    struct row {
        const char *name;
        std::string token;
        std::int64_t now;
        auth::token_error error;
    };
    // The two algorithm rows also carry signatures that could not match, yet bad_algorithm is
    // expected, so the algorithm has to be judged before the signature. Apart from the expired
    // row, the check time of 100 lies well before 5000, so expiry cannot be what refuses the
    // token.
    const std::vector<row> rows{
        {"other key", other.sign(claims_for("user-1", 5000)), 100, auth::token_error::bad_signature},
        {"payload swapped", swapped_payload, 100, auth::token_error::bad_signature},
        {"signature flipped", flipped, 100, auth::token_error::bad_signature},
        {"expired", token, 5000, auth::token_error::expired},
        {"alg none", forge(R"({"alg":"none","typ":"JWT"})", R"({"sub":"user-1","exp":5000,"tv":1})", ""), 100,
         auth::token_error::bad_algorithm},
        {"alg HS512", forge(R"({"alg":"HS512"})", R"({"sub":"user-1","exp":5000,"tv":1})", "x"), 100,
         auth::token_error::bad_algorithm},
        {"two parts", token.substr(0, dot), 100, auth::token_error::malformed},
        {"four parts", token + ".x", 100, auth::token_error::malformed},
        {"not base64", "a$b.c.d", 100, auth::token_error::malformed},
        {"empty", "", 100, auth::token_error::malformed},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const auto verified = signer.verify(r.token, r.now);
        EXPECT_FALSE(verified.claims);
        EXPECT_EQ(verified.error, r.error);
    }
}

// A token of any header and payload, signed as the signer would with key_of(seed).
std::string sign_by_hand(int seed, const std::string &header_json, const std::string &payload_json) {
    // The MAC covers the encoded text with its dot, not the raw JSON, so the two encoded parts
    // must be joined before hashing.
    const std::string input = auth::base64url_encode(header_json) + "." + auth::base64url_encode(payload_json);
    std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
    const auto key = key_of(seed);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(input.data()), input.size());
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char *>(mac.data()));
    return input + "." + auth::base64url_encode(mac);
}

// Each payload is correctly signed with the signer's own key and checked long before 5000, so the
// claims alone decide: a missing sub, exp or tv, an empty or numeric sub, or a payload that is not
// an object must give no claims.
TEST(TokenSigner, RequiresTheClaimsItChecks) {
    ASSERT_GE(sodium_init(), 0);
    const auth::token_signer signer(key_of(7));
    const std::string header = R"({"alg":"HS256","typ":"JWT"})";
    for (const std::string payload :
         {R"({"exp":5000,"tv":1})", R"({"sub":"u","tv":1})", R"({"sub":"u","exp":5000})",
          R"({"sub":"","exp":5000,"tv":1})", R"({"sub":7,"exp":5000,"tv":1})", R"([1])"}) {
        SCOPED_TRACE(payload);
        EXPECT_FALSE(signer.verify(sign_by_hand(7, header, payload), 100).claims);
    }
}

// Headers other than the one the signer writes are read, and claims of any size are read whole.
TEST(TokenSigner, AcceptsOtherSpellingsOfItsHeaderAndLongClaims) {
    ASSERT_GE(sodium_init(), 0);
    const auth::token_signer signer(key_of(7));
    // At 3000 characters this claim is far longer than the others, and jti is compared in full at
    // the end, so a value cut short or read only in its last piece would show.
    const std::string long_id(3000, 'j');
    struct row {
        const char *name;
        std::string header;
        std::string payload;
        std::string jti;
    };
    const std::vector<row> rows{
        {"keys in another order", R"({"typ":"JWT","alg":"HS256"})", R"({"sub":"u","exp":5000,"tv":2})", ""},
        {"no type, spaces", R"( { "alg" : "HS256" } )", R"({"sub":"u","exp":5000,"tv":2})", ""},
        {"a claim past the parse buffer", R"({"alg":"HS256","typ":"JWT"})",
         R"({"sub":"u","exp":5000,"tv":2,"jti":")" + long_id + R"("})", long_id},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const auto verified = signer.verify(sign_by_hand(7, r.header, r.payload), 100);
        ASSERT_TRUE(verified.claims);
        EXPECT_EQ(verified.claims->sub, "u");
        EXPECT_EQ(verified.claims->tv, 2);
        EXPECT_EQ(verified.claims->jti, r.jti);
    }
}

class Accounts : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto alice = service_.seed_user("alice", "correct horse");
        user_id_ = alice.id;
        token_ = alice.token;
    }
    reply capabilities(const std::string &authorization) {
        std::map<std::string, std::string> headers;
        if (!authorization.empty())
            headers.emplace("Authorization", authorization);
        return service_.get("/api/me/capabilities", headers);
    }
    // Serializing through Boost.JSON escapes quotes and backslashes, so the SQL fragments used
    // below reach the service as typed instead of breaking the body.
    reply login(const std::string &email, const std::string &password) {
        return service_.post_json("/api/login", boost::json::serialize(boost::json::object{
                                                    {"email", email}, {"password", password}}));
    }

    // Must stay declared before service_: the service is built from its path, and members are
    // destroyed in reverse order, so the service goes before its directory is removed.
    temp_dir data_;
    running_service service_{test_config(data_.path())};
    std::string user_id_;
    std::string token_;
};

// The address differs from the seeded one in case and surrounding spaces, so it must be normalized
// before the lookup. The token is then checked with the service's own signer and clock, and once
// more by using it on a protected route.
TEST_F(Accounts, LoginIssuesATokenWhoseSubjectIsTheUser) {
    const auto res = login("  Alice@Example.TEST ", "correct horse");
    ASSERT_EQ(res.status, 200u) << res.body;
    const auto body = res.json().as_object();
    EXPECT_EQ(body.at("user_id").as_string(), user_id_);
    EXPECT_EQ(body.at("username").as_string(), "alice");
    const std::string token(body.at("token").as_string());
    const auto verified = service_.app().tokens.verify(token, service_.app().now_s());
    ASSERT_TRUE(verified.claims);
    EXPECT_EQ(verified.claims->sub, user_id_);
    EXPECT_EQ(capabilities("Bearer " + token).status, 200u);
}

// Comparing whole bodies, not just status codes, catches any wording that would tell a caller
// whether the account exists.
TEST_F(Accounts, LoginFailuresLookTheSameForUnknownAccountsAndWrongPasswords) {
    const auto wrong = login("alice@example.test", "wrong horse");
    const auto unknown = login("nobody@example.test", "correct horse");
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_EQ(unknown.status, 401u);
    EXPECT_EQ(wrong.body, unknown.body);
    EXPECT_EQ(wrong.json().at("error").as_string(), "INVALID_CREDENTIALS");
    // The service's own accounts have no password and never sign in.
    EXPECT_EQ(login("tavrick_ai", "").status, 401u);
}

TEST_F(Accounts, LoginRejectsMalformedBodies) {
    for (const std::string body :
         {"not json", "[]", R"({"email": 1, "password": "x"})", R"({"email": "a@b.c"})"}) {
        SCOPED_TRACE(body);
        const auto res = service_.post_json("/api/login", body);
        EXPECT_EQ(res.status, 400u);
        EXPECT_EQ(res.json().at("error").as_string(), "INVALID_INPUT");
    }
}

TEST_F(Accounts, ProtectedRoutesRefuseMissingBadAndRevokedTokens) {
    // A signer with a key the service does not use. The claims it signs name the real alice and
    // are still current, so only the signature can be at fault.
    const auth::token_signer stranger(key_of(9));
    auth::token_claims foreign = claims_for(user_id_, service_.app().now_s() + 60);
    auth::token_claims missing_user =
        claims_for("00000000-0000-4000-8000-00000000dead", service_.app().now_s() + 60);
    // This id belongs to the built-in tavrick_ai account. The signature and the user both exist
    // and hold, so being a bot is what must refuse it.
    auth::token_claims bot = claims_for("00000000-0000-4000-8000-000000000002", service_.app().now_s() + 60);
    auth::token_claims expired = claims_for(user_id_, service_.app().now_s() - 1);
    struct row {
        const char *name;
        std::string authorization;
        const char *code;
    };
    // AUTH_REQUIRED stands for a request that brings no bearer token, be it for lack of a header,
    // another scheme or nothing after the scheme. INVALID_TOKEN means a token came but did not
    // hold.
    const std::vector<row> rows{
        {"no header", "", "AUTH_REQUIRED"},
        {"not bearer", "Basic " + token_, "AUTH_REQUIRED"},
        {"empty bearer", "Bearer ", "AUTH_REQUIRED"},
        {"garbage", "Bearer abc.def.ghi", "INVALID_TOKEN"},
        {"other key", "Bearer " + stranger.sign(foreign), "INVALID_TOKEN"},
        {"unknown user", "Bearer " + service_.app().tokens.sign(missing_user), "INVALID_TOKEN"},
        {"bot account", "Bearer " + service_.app().tokens.sign(bot), "INVALID_TOKEN"},
        {"expired", "Bearer " + service_.app().tokens.sign(expired), "INVALID_TOKEN"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const auto res = capabilities(r.authorization);
        EXPECT_EQ(res.status, 401u);
        EXPECT_EQ(res.json().at("error").as_string(), r.code);
    }

    // The scheme name is matched without regard to case. This success also shows that token_ was
    // good just before the revocation, so the 401 after it comes from the revocation alone.
    EXPECT_EQ(capabilities("bearer " + token_).status, 200u);
    ASSERT_EQ(service_.post_json("/__test/revoke", R"({"username":"alice"})").status, 200u);
    EXPECT_EQ(capabilities("Bearer " + token_).status, 401u);
}

TEST_F(Accounts, TokensExpireOnTheServiceClock) {
    ASSERT_EQ(capabilities("Bearer " + token_).status, 200u);
    // 31 * 24 * 3600 * 1000 is 2,678,400,000, more than a 32-bit int holds, so the first factor is
    // made 64-bit and the whole product follows.
    const auto thirty_one_days = std::int64_t{31} * 24 * 3600 * 1000;
    ASSERT_EQ(service_.post_json("/__test/clock", R"({"offset_ms":)" + std::to_string(thirty_one_days) + "}")
                  .status,
              200u);
    EXPECT_EQ(capabilities("Bearer " + token_).status, 401u);
}

// The password sent is alice's real one, so any text that widened the lookup to her row would sign
// in instead of returning 401.
TEST_F(Accounts, SqlInTheInputIsOnlyEverData) {
    // Each of these would change the statement if it were pasted into the SQL text.
    for (const std::string email : {"' OR '1'='1", "alice@example.test' --", "x'); DROP TABLE users; --", "%",
                                    "alice@example.test\" OR \"\"=\""}) {
        SCOPED_TRACE(email);
        EXPECT_EQ(login(email, "correct horse").status, 401u);
    }
    // Stored literally and found again only by the exact same text.
    const std::string odd_email = "o'brien\"; DROP TABLE users; --@example.test";
    service_.seed_user("obrien", "pass phrase", odd_email);
    EXPECT_EQ(login(odd_email, "pass phrase").status, 200u);
    EXPECT_EQ(login("alice@example.test", "correct horse").status, 200u);
}

// Each attempt names a different account, so ten failures only add up if they are counted by where
// they come from. The eleventh is refused although its credentials are right, so a correct
// password does not lift the limit.
TEST_F(Accounts, LoginIsRateLimitedPerAddress) {
    ASSERT_EQ(service_.post_json("/__test/config", R"({"rate_limits": true})").status, 200u);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(login("nobody" + std::to_string(i) + "@example.test", "x").status, 401u) << i;
    const auto limited = login("alice@example.test", "correct horse");
    EXPECT_EQ(limited.status, 429u);
    EXPECT_EQ(limited.json().at("error").as_string(), "RATE_LIMIT");
    EXPECT_EQ(limited.header("retry-after"), "60");
}

// The e-mail is new in both requests, so the conflict can only come from the name. The test never
// seeds the second name: the service's own account already holds it.
TEST_F(Accounts, SeedRefusesTakenNames) {
    const auto again = service_.post_json(
        "/__test/seed", R"({"users":[{"username":"alice","email":"other@example.test","password":"p"}]})");
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(again.json().at("error").as_string(), "USERNAME_TAKEN");
    const auto reserved = service_.post_json(
        "/__test/seed", R"({"users":[{"username":"tavrick_ai","email":"bot@example.test","password":"p"}]})");
    EXPECT_EQ(reserved.status, 409u);
}

class Controls : public ::testing::Test {
  protected:
    temp_dir data_;
    running_service service_{test_config(data_.path())};
};

TEST_F(Controls, InjectedStatusesAnswerTheChosenTimesThenStop) {
    ASSERT_EQ(service_.post_json("/__test/faults", R"({"path_prefix":"/api/client/","status":503,"times":2})")
                  .status,
              200u);
    EXPECT_EQ(service_.get("/api/client/requirements").status, 503u);
    // The Origin is sent to see that an injected answer still carries the CORS header. Without it
    // a browser engine hides the response from the page, which would see a network error in place
    // of the 503.
    const auto second = service_.get("/api/client/requirements", {{"Origin", "zev://desktop.localhost"}});
    EXPECT_EQ(second.status, 503u);
    EXPECT_EQ(second.header("access-control-allow-origin"), "zev://desktop.localhost");
    EXPECT_EQ(service_.get("/api/client/requirements").status, 200u);
}

TEST_F(Controls, FaultsMatchTheMethodAndAreCleared) {
    ASSERT_EQ(
        service_.post_json("/__test/faults", R"({"method":"post","path_prefix":"/api/login","status":500})")
            .status,
        200u);
    EXPECT_EQ(service_.get("/api/login").status, 405u); // GET passes the POST-only fault
    EXPECT_EQ(service_.post_json("/api/login", "{}").status, 500u);
    ASSERT_EQ(service_.send(http::verb::delete_, "/__test/faults").status, 200u);
    // This 400 is the real route rejecting {} for its missing fields, which tells it apart from
    // the injected statuses.
    EXPECT_EQ(service_.post_json("/api/login", "{}").status, 400u);
    // A table that emptied, by a clear or by used-up faults, takes new ones again.
    ASSERT_EQ(service_.post_json("/__test/faults", R"({"path_prefix":"/api/login","status":502,"times":1})").status,
              200u);
    EXPECT_EQ(service_.post_json("/api/login", "{}").status, 502u);
    EXPECT_EQ(service_.post_json("/api/login", "{}").status, 400u);
    ASSERT_EQ(service_.post_json("/__test/faults", R"({"path_prefix":"/api/login","status":503})").status, 200u);
    EXPECT_EQ(service_.post_json("/api/login", "{}").status, 503u);
}

TEST_F(Controls, DroppedAnswersCloseTheConnectionWithoutAWord) {
    ASSERT_EQ(service_.post_json("/__test/faults", R"({"path_prefix":"/api/client/","drop":true,"times":1})")
                  .status,
              200u);
    const auto raw = service_.send_raw("GET /api/client/requirements HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(raw, "");
}

TEST_F(Controls, AHungAnswerHoldsOnlyItsOwnConnection) {
    ASSERT_EQ(service_.post_json("/__test/faults", R"({"path_prefix":"/api/client/","hang":true,"times":1})")
                  .status,
              200u);
    // The context is never run, as the socket is used with blocking calls only. It needs its own
    // connection because the service_ helpers wait for an answer.
    net::io_context io;
    tcp::socket hung(io);
    hung.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), service_.port()));
    net::write(hung, net::buffer(std::string("GET /api/client/requirements HTTP/1.1\r\nHost: x\r\n\r\n")));

    // Everyone else is answered meanwhile. (Another path: requests run side by side, so the same
    // one might be taken before the hung request and hang in its place.)
    EXPECT_EQ(service_.get("/health").status, 200u);

    timeval timeout{0, 200'000};
    ::setsockopt(hung.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::array<char, 64> scratch{};
    // The plain call: Asio's own blocking read would wait out the whole hang.
    const auto got = ::recv(hung.native_handle(), scratch.data(), scratch.size(), 0);
    // A timeout gives -1 with EAGAIN or EWOULDBLOCK. A count above 0 would mean the service
    // answered, and 0 that it closed the connection, which is the drop fault and not a hang.
    EXPECT_EQ(got, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST_F(Controls, ADelayedFaultStillAnswersItsStatusAndBody) {
    ASSERT_EQ(
        service_
            .post_json(
                "/__test/faults",
                R"({"path_prefix":"/api/login","delay_ms":150,"status":502,"body":"not json","times":1})")
            .status,
        200u);
    const auto res = service_.post_json("/api/login", "{}");
    EXPECT_EQ(res.status, 502u);
    EXPECT_EQ(res.body, "not json");
}

// The version block is set without a path_prefix. The requirements route stays open, so a refused
// client can still ask what is required of it, and /health lies outside the block.
TEST_F(Controls, ForcedVersionBlocksEveryApiCallButTheRequirements) {
    ASSERT_EQ(service_
                  .post_json("/__test/faults",
                             R"({"force_version_code":"CLIENT_VERSION_TOO_LOW","min_version":"9.0.0"})")
                  .status,
              200u);
    const auto res = service_.post_json("/api/login", "{}");
    EXPECT_EQ(res.status, 426u);
    EXPECT_EQ(res.json().at("min_version").as_string(), "9.0.0");
    EXPECT_EQ(service_.get("/api/client/requirements").status, 200u);
    EXPECT_EQ(service_.get("/health").status, 200u);
}

// A browser page can post text/plain to another origin without a preflight request, so the control
// routes also insist on a JSON content type. The last call, with JSON and no Origin, shows that
// the route itself works.
TEST_F(Controls, RefuseForeignPagesAndNonJsonRequests) {
    EXPECT_EQ(service_.post_json("/__test/reset", "{}", {{"Origin", "https://evil.example"}}).status, 403u);
    EXPECT_EQ(service_.send(http::verb::post, "/__test/reset", "{}", {{"Content-Type", "text/plain"}}).status,
              415u);
    EXPECT_EQ(service_.post_json("/__test/reset", "{}").status, 200u);
}

class Limits : public ::testing::Test {
  protected:
    temp_dir data_;
    running_service service_{test_config(data_.path())};
};

TEST_F(Limits, OversizedBodiesAndHeadersAreRefused) {
    const std::string big(1024 * 1024 + 1, ' ');
    const auto res = service_.post_json("/api/login", big);
    EXPECT_EQ(res.status, 413u);
    EXPECT_EQ(res.json().at("error").as_string(), "TOO_LARGE");

    const std::string huge_header =
        "GET /health HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(20 * 1024, 'a') + "\r\n\r\n";
    EXPECT_TRUE(service_.send_raw(huge_header).starts_with("HTTP/1.1 431"));

    // Declares 999,999,999 bytes but sends none, so the 413 must come from the declared length,
    // before any body is read.
    const std::string raw_too_big =
        "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n";
    EXPECT_TRUE(service_.send_raw(raw_too_big).starts_with("HTTP/1.1 413"));
}

TEST_F(Limits, MalformedRequestsGetA400AndTheConnectionEnds) {
    EXPECT_TRUE(service_.send_raw("BREW /pot HTCPCP/1.0\r\n\r\n").starts_with("HTTP/1.1 400"));
}

} // namespace
} // namespace zev::server::testing
