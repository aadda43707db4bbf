// Registration, verification, password reset and user names, driven over a real socket.
#include "api/account_rules.h"
#include "http/response.h"
#include "support/service_fixture.h"

#include <boost/json.hpp>

namespace zev::server::testing {
namespace {

namespace json = boost::json;

// Callers can pass a braced list of pairs straight in, because it converts to the object parameter
// first.
std::string body_of(const json::object &object) {
    return json::serialize(object);
}

// GoogleTest builds a new fixture object for each test, so accounts, mail, settings and clock
// shifts made through it stay inside that test.
class AccountFlows : public ::testing::Test {
  protected:
    temp_dir data_;
    // Must be declared after data_: members are built in order, and test_config reads the
    // directory's path here. Destruction runs in reverse, so the service goes before its directory
    // does.
    running_service service_{test_config(data_.path())};

    reply post(const std::string &target, const json::object &body,
               const std::map<std::string, std::string> &headers = {}) {
        return service_.post_json(target, body_of(body), headers);
    }

    // ASSERT_EQ needs a function returning void. A failure leaves only this helper: the test is
    // marked failed, but its body runs on.
    void configure(const json::object &body) { ASSERT_EQ(post("/__test/config", body).status, 200u); }

    // The links of the newest mail to the address, from the dev mailbox.
    std::vector<std::string> mailed_links(const std::string &to) {
        // The address goes into the query as it stands, so use only addresses without characters
        // such as & or +.
        const auto res = service_.get("/__fake/mail?to=" + to);
        EXPECT_EQ(res.status, 200u);
        // Kept in a local because messages is a reference into it; a reference into the temporary
        // would dangle after the statement.
        const auto parsed = res.json();
        const auto &messages = parsed.as_object().at("messages").as_array();
        // With no mail the result is empty, so a caller's at(0) throws instead of reading past the
        // end.
        if (messages.empty())
            return {};
        std::vector<std::string> links;
        for (const auto &link : messages.front().as_object().at("links").as_array())
            links.emplace_back(link.as_string());
        return links;
    }

    // The temporaries live until the whole expression is evaluated and the size leaves by value,
    // so no named local is needed here.
    std::size_t mail_count(const std::string &to) {
        return service_.get("/__fake/mail?to=" + to).json().as_object().at("messages").as_array().size();
    }

    // Returns everything after the first occurrence of the marker: "/signup/abc" with "/signup/"
    // is found at 0 and cut at 8, giving "abc". A missing marker gives an empty string, which is
    // why tests assert that the token is not empty.
    static std::string token_after(const std::string &link, const std::string &marker) {
        const auto at = link.find(marker);
        return at == std::string::npos ? std::string() : link.substr(at + marker.size());
    }

    // Use it on refusals only: without an "error" member, at() throws and the test fails there.
    static std::string code_of(const reply &res) {
        return std::string(res.json().as_object().at("error").as_string());
    }

    // The three account fields are written after extra is taken over, so they replace members of
    // the same name in it. Extra is for additional members such as invite_code.
    reply register_user(const std::string &email, const std::string &username,
                        const std::string &password = "pass-word-1", json::object extra = {}) {
        extra["email"] = email;
        extra["username"] = username;
        extra["password"] = password;
        return post("/api/register", extra);
    }

    reply login(const std::string &email, const std::string &password) {
        return post("/api/login", {{"email", email}, {"password", password}});
    }
};

TEST_F(AccountFlows, RegistersWithOpenRegistrationAndNormalisesNameAndEmail) {
    // The name is lower-cased and loses its "!", giving "ab_c". The email loses its outer spaces
    // and capitals, and the login below proves it by using the plain form.
    const auto res = register_user("  Ann@Example.COM ", "Ab_c!");
    ASSERT_EQ(res.status, 200u) << res.body;
    const auto parsed = res.json();
    const auto &answer = parsed.as_object();
    EXPECT_EQ(answer.at("username").as_string(), "ab_c");
    EXPECT_FALSE(answer.at("token").as_string().empty());
    EXPECT_EQ(login("ann@example.com", "pass-word-1").status, 200u);
}

TEST_F(AccountFlows, ChecksEveryFieldAgainOnTheServer) {
    // Each row breaks one rule and keeps the other fields valid, so the expected code can come
    // from one field only. "1234567" is one character short of eight, "!!!" has nothing left once
    // its characters are dropped, and "tavrick_ai" is well formed but taken before anyone
    // registers.
    struct field_case {
        const char *email;
        const char *username;
        const char *password;
        const char *code;
    };
    const field_case cases[] = {
        {"ann", "ann", "pass-word-1", "INVALID_EMAIL"},
        {"ann@example", "ann", "pass-word-1", "INVALID_EMAIL"},
        {"a b@example.com", "ann", "pass-word-1", "INVALID_EMAIL"},
        {"ann@example.com", "ann", "1234567", "WEAK_PASSWORD"},
        {"ann@example.com", "aaaaaaaaaaaaaaaaa", "pass-word-1", "INVALID_USERNAME"},
        {"ann@example.com", "!!!", "pass-word-1", "INVALID_USERNAME"},
        {"ann@example.com", "tavrick_ai", "pass-word-1", "USERNAME_TAKEN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.username + " / " + c.password);
        const auto res = register_user(c.email, c.username, c.password);
        EXPECT_NE(res.status, 200u);
        EXPECT_EQ(code_of(res), c.code);
    }
    ASSERT_EQ(register_user("ann@example.com", "ann").status, 200u);
    // Uniqueness is judged on the normalised form, so other capitals do not make a new account.
    // Each call repeats one field and keeps the other fresh, which ties the code to that field.
    EXPECT_EQ(code_of(register_user("ANN@example.com", "other")), "EMAIL_TAKEN");
    EXPECT_EQ(code_of(register_user("other@example.com", "ANN")), "USERNAME_TAKEN");
}

TEST_F(AccountFlows, ClosedRegistrationNeedsACodeOrALinkAndSpendsTheLinkOnce) {
    ASSERT_EQ(post("/__test/config", {{"open_registration", false}}).status, 200u);
    EXPECT_EQ(code_of(register_user("a@example.com", "a")), "REGISTRATION_CLOSED");
    // Invite codes come from the settings file; the running service takes them the same way.
    service_.app().update_settings([](runtime_settings &s) { s.invite_codes = {"WELCOME"}; });
    EXPECT_EQ(code_of(register_user("a@example.com", "a")), "INVITE_REQUIRED");
    EXPECT_EQ(code_of(register_user("a@example.com", "a", "pass-word-1", {{"invite_code", "WRONG"}})),
              "INVALID_INVITE");
    EXPECT_EQ(register_user("a@example.com", "a", "pass-word-1", {{"invite_code", " WELCOME "}}).status,
              200u);

    // Only admins and listed inviters make links.
    const auto [plain_id, plain_token] = service_.seed_user("plain", "pass-word-1", "plain@example.com");
    (void)plain_id;
    // The token is a valid session, so the answer is 403 for a missing right and not 401.
    EXPECT_EQ(post("/api/me/registration-invites", {}, {{"Authorization", "Bearer " + plain_token}}).status,
              403u);
    const auto admin = post("/__test/seed", {{"users", json::array{json::object{{"username", "boss"},
                                                                                {"email", "boss@example.com"},
                                                                                {"password", "pass-word-1"},
                                                                                {"admin", true}}}}});
    // Copied into a string because the parsed reply is a temporary that ends with this statement.
    const std::string admin_token(
        admin.json().as_object().at("users").as_array()[0].as_object().at("token").as_string());
    const auto invite = post("/api/me/registration-invites", {{"comment", "for b"}},
                             {{"Authorization", "Bearer " + admin_token}});
    ASSERT_EQ(invite.status, 200u) << invite.body;
    const std::string path(invite.json().as_object().at("signup_path").as_string());
    const auto link_token = token_after(path, "/signup/");
    // Checking a link does not spend it: the registration that follows still succeeds with the
    // same token.
    EXPECT_EQ(service_.get("/api/register/invite-check?token=" + link_token).json(),
              json::parse(R"({"ok":true})"));

    // No invite_code is sent although codes are required at this point, so the link alone admits
    // the user.
    EXPECT_EQ(register_user("b@example.com", "b", "pass-word-1", {{"registration_invite_token", link_token}})
                  .status,
              200u);
    EXPECT_EQ(service_.get("/api/register/invite-check?token=" + link_token).json(),
              json::parse(R"({"ok":false})"));
    // Email and name are both new, so the refusal can only be about the spent link.
    EXPECT_EQ(code_of(register_user("c@example.com", "c", "pass-word-1",
                                    {{"registration_invite_token", link_token}})),
              "INVALID_REGISTRATION_INVITE");

    const auto listed =
        service_.get("/api/me/registration-invites", {{"Authorization", "Bearer " + admin_token}});
    const auto listed_json = listed.json();
    // A used link stays in the list with its status and the name of whoever used it, so it must
    // not be deleted on use.
    const auto &row = listed_json.as_object().at("invites").as_array().at(0).as_object();
    EXPECT_EQ(row.at("status").as_string(), "consumed");
    EXPECT_EQ(row.at("consumed_by_username").as_string(), "b");
}

TEST_F(AccountFlows, VerificationGatesTheLoginAndItsLinkWorksOnce) {
    // Must come before the registration, whose answer depends on it. Comparing the whole answer
    // below also proves that no session token is handed out before the address is confirmed.
    configure({{"require_email_verification", true}});
    const auto res = register_user("v@example.com", "vera");
    ASSERT_EQ(res.status, 200u);
    EXPECT_EQ(res.json(), json::parse(R"({"email_verification_required":true,"email_sent":true})"));

    // A wrong password stays a wrong password; only the right one learns the account is unverified.
    EXPECT_EQ(code_of(login("v@example.com", "wrong-pass-1")), "INVALID_CREDENTIALS");
    const auto refused = login("v@example.com", "pass-word-1");
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(code_of(refused), "EMAIL_NOT_VERIFIED");

    const auto links = mailed_links("v@example.com");
    // Exactly one link is expected, so links[0] cannot be some other link in the mail.
    ASSERT_EQ(links.size(), 1u);
    const auto token = token_after(links[0], "/verify-email/");
    ASSERT_FALSE(token.empty());
    const auto confirmed = post("/api/register/verify-email/confirm", {{"token", token}});
    EXPECT_EQ(confirmed.json(), json::parse(R"({"ok":true,"already_verified":false})"));
    EXPECT_EQ(login("v@example.com", "pass-word-1").status, 200u);

    // A spent token and an unknown one get different codes, so the service has to remember tokens
    // after their use.
    const auto again = post("/api/register/verify-email/confirm", {{"token", token}});
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(code_of(again), "EMAIL_VERIFY_TOKEN_USED");
    EXPECT_EQ(code_of(post("/api/register/verify-email/confirm", {{"token", "nonsense"}})),
              "EMAIL_VERIFY_TOKEN_INVALID");
}

TEST_F(AccountFlows, VerificationLinksExpireAfterADay) {
    configure({{"require_email_verification", true}});
    ASSERT_EQ(register_user("late@example.com", "late").status, 200u);
    const auto token = token_after(mailed_links("late@example.com").at(0), "/verify-email/");
    // 25 hours is 90,000,000 ms, one hour past the day of 86,400,000 ms. Shifting the service's
    // clock avoids waiting.
    ASSERT_EQ(post("/__test/clock", {{"offset_ms", 25LL * 3600 * 1000}}).status, 200u);
    const auto res = post("/api/register/verify-email/confirm", {{"token", token}});
    EXPECT_EQ(res.status, 410u);
    EXPECT_EQ(code_of(res), "EMAIL_VERIFY_TOKEN_EXPIRED");
}

TEST_F(AccountFlows, ResendingTellsNothingAboutTheAccount) {
    // With email_sent off, registration reports false and leaves the mailbox empty. The one mail
    // counted at the end therefore comes from the request in the loop.
    configure({{"require_email_verification", true}, {"email_sent", false}});
    const auto res = register_user("quiet@example.com", "quiet");
    EXPECT_EQ(res.json(), json::parse(R"({"email_verification_required":true,"email_sent":false})"));
    EXPECT_EQ(mail_count("quiet@example.com"), 0u);
    // One address has an unverified account and the other has none, yet both get the same status
    // and body. The difference shows only in the mailbox, which the test reads through the dev
    // route.
    for (const char *email : {"quiet@example.com", "nobody@example.com"}) {
        const auto answer = post("/api/register/verify-email/request", {{"email", email}});
        EXPECT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.json(), json::parse(R"({"ok":true})"));
    }
    EXPECT_EQ(mail_count("quiet@example.com"), 1u);
    EXPECT_EQ(mail_count("nobody@example.com"), 0u);
}

TEST_F(AccountFlows, PasswordResetRevokesOldSessionsAndTheLinkWorksOnce) {
    const auto [user_id, old_token] = service_.seed_user("dina", "old-pass-12", "dina@example.com");
    (void)user_id;
    const auto bearer = std::map<std::string, std::string>{{"Authorization", "Bearer " + old_token}};
    // Proves that the session works before the reset, so the 401 further down is the effect of the
    // reset.
    ASSERT_EQ(service_.get("/api/me/capabilities", bearer).status, 200u);

    for (const char *email : {"dina@example.com", "ghost@example.com"})
        EXPECT_EQ(post("/api/password-reset/request", {{"email", email}}).json(),
                  json::parse(R"({"ok":true})"));
    EXPECT_EQ(mail_count("ghost@example.com"), 0u);
    const auto link = mailed_links("dina@example.com").at(0);
    // Here the token is a query value and not a path segment, hence the longer marker.
    const auto token = token_after(link, "/reset-password?token=");
    ASSERT_FALSE(token.empty());

    // A weak password must not spend the link: the next call confirms with the same token and has
    // to succeed.
    const auto weak = post("/api/password-reset/confirm", {{"token", token}, {"new_password", "short"}});
    EXPECT_EQ(code_of(weak), "WEAK_PASSWORD");
    EXPECT_FALSE(weak.json().as_object().contains("message"));
    ASSERT_EQ(post("/api/password-reset/confirm", {{"token", token}, {"new_password", "new-pass-12"}}).status,
              200u);

    EXPECT_EQ(service_.get("/api/me/capabilities", bearer).status, 401u);
    EXPECT_EQ(code_of(login("dina@example.com", "old-pass-12")), "INVALID_CREDENTIALS");
    EXPECT_EQ(login("dina@example.com", "new-pass-12").status, 200u);
    // The third password is long enough, so the refusal is about the used token.
    const auto reused =
        post("/api/password-reset/confirm", {{"token", token}, {"new_password", "third-pass-1"}});
    EXPECT_EQ(reused.status, 400u);
    EXPECT_EQ(code_of(reused), "INVALID_TOKEN");
}

TEST_F(AccountFlows, ResetLinksExpireAfterAnHour) {
    service_.seed_user("eve", "old-pass-12", "eve@example.com");
    // The reply is not checked here; if no mail was sent, at(0) on the next line throws.
    post("/api/password-reset/request", {{"email", "eve@example.com"}});
    const auto token = token_after(mailed_links("eve@example.com").at(0), "/reset-password?token=");
    // 3601 seconds is one second past the hour. An expired reset link gets the same code as a used
    // one, unlike verification links, which have a code of their own for expiry.
    ASSERT_EQ(post("/__test/clock", {{"offset_ms", 3601LL * 1000}}).status, 200u);
    EXPECT_EQ(
        code_of(post("/api/password-reset/confirm", {{"token", token}, {"new_password", "new-pass-12"}})),
        "INVALID_TOKEN");
}

TEST_F(AccountFlows, RenamesOnlyToFreeValidNames) {
    const auto [id, token] = service_.seed_user("fedor", "pass-word-1", "fedor@example.com");
    (void)id;
    service_.seed_user("taken", "pass-word-1", "taken@example.com");
    // send takes the body as raw text, so the content type is given by hand beside the token.
    const auto bearer = std::map<std::string, std::string>{{"Authorization", "Bearer " + token},
                                                           {"Content-Type", "application/json"}};
    const auto patch = [&](const std::string &name) {
        return service_.send(http::verb::patch, "/api/username", body_of({{"username", name}}), bearer);
    };
    // "Taken" collides with the account "taken" because names are compared after normalising.
    // Asking twice is harmless, as a refused rename changes nothing.
    EXPECT_EQ(patch("Taken").status, 409u);
    EXPECT_EQ(code_of(patch("Taken")), "USERNAME_TAKEN");
    EXPECT_EQ(code_of(patch("!!")), "INVALID_USERNAME");
    const auto renamed = patch(" New_Name ");
    ASSERT_EQ(renamed.status, 200u);
    EXPECT_EQ(renamed.json(), json::parse(R"({"username":"new_name"})"));
    // The headers are left out here, so the 401 comes from the missing session, whatever the name.
    EXPECT_EQ(service_.send(http::verb::patch, "/api/username", body_of({{"username", "x"}})).status, 401u);
}

TEST(AccountRules, MatchTheClientsRules) {
    EXPECT_EQ(api::normalize_username(" Ab_c! "), "ab_c");
    // Seventeen letters are refused and not cut down; the empty string is how the function reports
    // a name it cannot accept.
    EXPECT_EQ(api::normalize_username(std::string(17, 'a')), "");
    EXPECT_TRUE(api::is_email_form("a@b.c"));
    // There must be something before the @ and on both sides of the dot; each of these three lacks
    // one of them.
    EXPECT_FALSE(api::is_email_form("a@.com"));
    EXPECT_FALSE(api::is_email_form("a@b."));
    EXPECT_FALSE(api::is_email_form("@b.com"));
    // Cyrillic letters count one each, as in the browser's length.
    EXPECT_TRUE(api::password_length_ok("пароль12"));
    // Seven characters but 13 bytes in UTF-8, so a check that counted bytes would let it through.
    EXPECT_FALSE(api::password_length_ok("пароль1"));
    // The argument is milliseconds since 1970: 1797400000 whole seconds make the date and time,
    // and the remaining 123 become the fraction.
    EXPECT_EQ(iso_time(1797400000123), "2026-12-16T05:46:40.123Z");
}

} // namespace
} // namespace zev::server::testing
