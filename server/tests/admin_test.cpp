// Administration over the real routes: who may call them (an administrator's session, the
// emergency credential only under /api/admin/ and only while configured, throttled), what each
// action changes, and the release upload with its audiences and attachment-only downloads.
#include "http/multipart.h"
#include "support/service_fixture.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;
using http::verb;

// Serves both as the configured credential and as the token sent, so the two cannot drift apart.
constexpr auto secret = "emergency-credential-for-tests-7f3a";
// These ids must equal the ones the service gives its own bot accounts, because the tests read
// conversations by them.
constexpr auto service_bot = "00000000-0000-4000-8000-000000000001";
constexpr auto ai_bot = "00000000-0000-4000-8000-000000000002";

// An empty token still produces an Authorization header. A request without any credential has to
// leave the headers out, as the anonymous calls below do.
std::map<std::string, std::string> bearer(const std::string &token) {
    return {{"Authorization", "Bearer " + token}};
}

// One multipart part: a field, or a file when `filename` is given.
struct part {
    // In each initialiser the outer name is the member and the inner one the parameter. An empty
    // filename marks a plain field.
    part(std::string name, std::string body, std::string filename = {})
        : name(std::move(name)), body(std::move(body)), filename(std::move(filename)) {}
    std::string name;
    std::string body;
    std::string filename;
};

// Must not occur inside any part's body, because multipart() writes bodies as they are and does
// not look for it.
constexpr auto boundary = "----zevBoundary7MA4YWxkTrZu0gW";

// Builds the body by hand so that tests control names, file names and repeated parts exactly.
// Nothing is escaped, so a quote in a name would end it early.
std::string multipart(const std::vector<part> &parts) {
    std::ostringstream out;
    for (const auto &p : parts) {
        out << "--" << boundary << "\r\nContent-Disposition: form-data; name=\"" << p.name << "\"";
        if (!p.filename.empty())
            out << "; filename=\"" << p.filename << "\"\r\nContent-Type: application/octet-stream";
        // The first line break ends the last header and the second is the blank line before the
        // body. The break after the body belongs to the next delimiter, not to the content.
        out << "\r\n\r\n" << p.body << "\r\n";
    }
    // The two extra dashes mark the end; without them the body counts as cut off.
    out << "--" << boundary << "--\r\n";
    return out.str();
}

// Every test starts with three people, root, alice and bob, beside the service's own bots. Several
// expected counts depend on that number, so another seeded user would change them.
class Admin : public ::testing::Test {
  protected:
    temp_dir data_;
    // configured() runs while the fixture is still being built and may use only data_, which is
    // declared above it. The users come after the service because seeding calls it.
    running_service service_{configured()};
    seeded_user root_ = service_.seed_user("root"); // an administrator through admin_usernames
    seeded_user alice_ = service_.seed_user("alice");
    seeded_user bob_ = service_.seed_user("bob");

    server_config configured() {
        auto config = test_config(data_.path());
        config.admin_secret = secret;
        config.admin_usernames = {"root"};
        return config;
    }

    // A GET ignores the body, and every other method goes out as a POST, so this helper does not
    // suit PATCH or DELETE.
    reply call(verb method, const std::string &path, const std::string &token,
               const boost::json::value &body = object{}) {
        if (method == verb::get)
            return service_.get(path, bearer(token));
        return service_.post(path, body, bearer(token));
    }

    // Sent raw because the body is not JSON. The header must name the boundary that multipart()
    // wrote, or the parts cannot be found.
    reply upload(const std::vector<part> &parts, const std::string &token = secret) {
        return service_.send(verb::post, "/api/admin/service-apk-upload", multipart(parts),
                             {{"Authorization", "Bearer " + token},
                              {"Content-Type", std::string("multipart/form-data; boundary=") + boundary}});
    }

    // The messages between the user and a peer, newest first, as the user reads them.
    array history(const seeded_user &user, const std::string &peer) {
        // The array is returned by value, so it outlives the parsed reply. A failed status is
        // reported with the body, but the function still goes on to read the messages.
        const auto answer = service_.get("/api/messages/" + peer, bearer(user.token));
        EXPECT_EQ(answer.status, 200u) << answer.body;
        return answer.json().at("messages").as_array();
    }

    // A message's body is a string that itself holds JSON, so it is parsed a second time:
    // {"body":"hi"} as the outer string gives hi.
    std::string text_of(const boost::json::value &message) {
        return std::string(boost::json::parse(message.at("body").as_string()).at("body").as_string());
    }

    // The stored name is fixed and does not depend on the file name the client sent, so this one
    // path tells whether a package was saved.
    std::filesystem::path apk_file() const { return data_.path() / "static" / "android" / "zev-latest.apk"; }
};

// Every administrator route with a body that succeeds for an administrator.
struct admin_route {
    verb method;
    const char *path;
    boost::json::value body;
};
// Built on the first call and shared afterwards. A new route listed here is covered by the access
// test below; revoking and the release upload have tests of their own. The bodies must succeed
// repeatedly, because two callers in that test are admitted to each route.
const std::vector<admin_route> &admin_routes() {
    static const std::vector<admin_route> routes{
        {verb::get, "/api/admin/overview", object{}},
        {verb::get, "/api/admin/users?limit=50&offset=0", object{}},
        {verb::get, "/api/admin/admins", object{}},
        {verb::post, "/api/admin/news-send", object{{"text", "Новости"}, {"to_username", "alice"}}},
        {verb::post, "/api/admin/admins/grant", object{{"username", "bob"}}},
        {verb::post, "/api/admin/ai-dm-send", object{{"username", "alice"}, {"text", "Привет"}}},
        {verb::post, "/api/admin/ai-premium-credits", object{{"username", "alice"}, {"credits", 5}}},
        {verb::post, "/api/admin/registration-invites", object{{"comment", "для команды"}}},
    };
    return routes;
}

TEST_F(Admin, EveryRouteAdmitsOnlyAnAdministratorOrTheCredential) {
    // 403 is for a known session without the right, 401 for a token that is not recognised. The
    // longer and the shortened credential show that the whole value has to match. The ordinary
    // user must be alice: the list of routes really grants bob the right, so his session would
    // stop being refused midway.
    const struct {
        const char *who;
        std::string token;
        unsigned status;
        const char *code;
    } callers[] = {
        {"an ordinary user", alice_.token, 403, "FORBIDDEN"},
        {"a wrong credential", "not-the-credential", 401, "INVALID_TOKEN"},
        {"the credential and more", std::string(secret) + "x", 401, "INVALID_TOKEN"},
        {"a prefix of the credential", std::string(secret).substr(0, 10), 401, "INVALID_TOKEN"},
        {"the listed administrator", root_.token, 200, ""},
        {"the emergency credential", secret, 200, ""},
    };
    for (const auto &route : admin_routes()) {
        for (const auto &caller : callers) {
            // Wrong credentials are throttled per address; each case starts afresh.
            service_.app().admin_credential_throttle.clear();
            const auto answer = call(route.method, route.path, caller.token, route.body);
            EXPECT_EQ(answer.status, caller.status)
                << route.path << " as " << caller.who << ": " << answer.body;
            // Only refusals carry a code and a message, so these checks are skipped for the two
            // admitted callers.
            if (caller.status != 200) {
                EXPECT_EQ(answer.code(), caller.code) << route.path << " as " << caller.who;
                EXPECT_TRUE(answer.json().as_object().contains("message"))
                    << "the console shows error: message";
            }
        }
        // No Authorization header at all is a case apart from a wrong one, with its own code.
        const auto anonymous =
            route.method == verb::get ? service_.get(route.path) : service_.post(route.path, route.body);
        EXPECT_EQ(anonymous.code(), "AUTH_REQUIRED") << route.path;
    }
}

TEST_F(Admin, RefusedCallersChangeNothing) {
    // One caller has a valid session without the right and the other has no valid token, so both
    // kinds of refusal are tested for side effects.
    for (const auto &token : {alice_.token, std::string("wrong")}) {
        service_.app().admin_credential_throttle.clear();
        EXPECT_NE(call(verb::post, "/api/admin/admins/grant", token, object{{"username", "alice"}}).status,
                  200u);
        EXPECT_NE(call(verb::post, "/api/admin/news-send", token, object{{"text", "spam"}}).status, 200u);
        EXPECT_NE(call(verb::post, "/api/admin/ai-dm-send", token, object{{"username", "bob"}, {"text", "x"}})
                      .status,
                  200u);
    }
    // The state is read back through root. Alice tried to promote herself, so a single entry shows
    // that it failed; bob would have received both the news and the direct message, so his two
    // conversations must be empty.
    const auto admins = call(verb::get, "/api/admin/admins", root_.token).json().at("admins").as_array();
    ASSERT_EQ(admins.size(), 1u);
    EXPECT_EQ(admins[0].at("username").as_string(), "root");
    EXPECT_TRUE(history(bob_, service_bot).empty());
    EXPECT_TRUE(history(bob_, ai_bot).empty());
    // This route answers an ordinary user with false and not with 403. The extra parentheses are
    // needed because the preprocessor would split the macro's arguments at the commas inside the
    // braces.
    EXPECT_EQ(call(verb::get, "/api/admin/me", alice_.token).json(),
              (object{{"is_admin", false}, {"username", "alice"}}));
}

TEST_F(Admin, TheCredentialCountsOnlyUnderTheAdministratorRoutes) {
    // The right credential is sent each time, so these refusals depend on the route and not on the
    // value.
    EXPECT_EQ(service_.get("/api/me/registration-invites", bearer(secret)).code(), "INVALID_TOKEN");
    EXPECT_EQ(service_.get("/api/admin/me", bearer(secret)).code(), "INVALID_TOKEN"); // a session call
    EXPECT_EQ(service_.get("/api/preferences", bearer(secret)).code(), "INVALID_TOKEN");
}

TEST(AdminCredential, IsOffUnlessConfigured) {
    running_service service; // no admin_secret
    // With nothing configured, an empty or blank token must not match the missing value.
    // "undefined" and "null" are what JavaScript yields when a missing value is joined to a
    // string, and the last entry is the credential other tests configure.
    for (const auto *token : {"", " ", "undefined", "null", secret}) {
        service.app().admin_credential_throttle.clear();
        const auto answer =
            service.get("/api/admin/overview", {{"Authorization", std::string("Bearer ") + token}});
        // Only the status is compared, so the error code may differ between an empty token and an
        // unknown one.
        EXPECT_EQ(answer.status, 401u) << "\"" << token << "\"";
    }
}

TEST_F(Admin, SixWrongCredentialsInAMinuteAreThrottled) {
    // Every guess is different, so the tries are counted together and not per value. The first
    // five still get the ordinary refusal; the next one is locked out.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(service_.get("/api/admin/overview", bearer("guess-" + std::to_string(i))).code(),
                  "INVALID_TOKEN");
    const auto sixth = service_.get("/api/admin/overview", bearer("guess-6"));
    EXPECT_EQ(sixth.status, 429u);
    EXPECT_EQ(sixth.code(), "RATE_LIMIT");
    EXPECT_FALSE(sixth.header("retry-after").empty());
    // While locked, even the right credential is not checked; an administrator's session still is.
    EXPECT_EQ(service_.get("/api/admin/overview", bearer(secret)).status, 429u);
    EXPECT_EQ(service_.get("/api/admin/overview", bearer(root_.token)).status, 200u);
    // 61,000 ms is one second past the minute, after which the credential is checked again.
    service_.app().shift_clock(61'000);
    EXPECT_EQ(service_.get("/api/admin/overview", bearer(secret)).status, 200u);
}

TEST_F(Admin, OverviewAndUsersCountWhatTheServiceHolds) {
    // Gives the overview something to count: this message must appear under "ai" and not under
    // "dm".
    ASSERT_EQ(
        call(verb::post, "/api/admin/ai-dm-send", secret, object{{"username", "bob"}, {"text", "hi"}}).status,
        200u);
    const auto overview = call(verb::get, "/api/admin/overview", secret).json();
    EXPECT_EQ(overview.at("human_users").as_int64(), 3);
    EXPECT_EQ(overview.at("bot_users").as_int64(), 4);
    EXPECT_EQ(overview.at("registrations_last_7d").as_int64(), 3);
    EXPECT_EQ(overview.at("messages").at("ai").as_int64(), 1);
    EXPECT_EQ(overview.at("messages").at("dm").as_int64(), 0);
    EXPECT_EQ(overview.at("uploads").at("vault_blobs").at("bytes").as_int64(), 0);

    // Seven accounts (three people, four bots), two per page, newest first.
    std::vector<std::string> seen;
    // The offsets 0, 2, 4 and 6 return 2 + 2 + 2 + 1 rows, which makes seven. The total stays 7 on
    // each page, as it counts all accounts and not the rows returned.
    for (int offset = 0; offset < 8; offset += 2) {
        const auto page =
            call(verb::get, "/api/admin/users?limit=2&offset=" + std::to_string(offset), secret).json();
        EXPECT_EQ(page.at("total").as_int64(), 7);
        EXPECT_EQ(page.at("limit").as_int64(), 2);
        EXPECT_EQ(page.at("offset").as_int64(), offset);
        for (const auto &row : page.at("users").as_array())
            seen.emplace_back(row.at("username").as_string());
    }
    // Fatal on purpose, because the next check takes an iterator three places in and needs that
    // many entries.
    ASSERT_EQ(seen.size(), 7u);
    // The three people signed up after the bots were made; among themselves they may share a
    // millisecond, so only the group is certain, not the order inside it.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.begin() + 3), (std::set<std::string>{"alice", "bob", "root"}));
    // Seven distinct names among seven rows prove that the pages neither repeat nor skip an
    // account.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 7u);
    // Numbers out of range are pulled to the nearest bound, 100 and 0 here, while text that is not
    // a number is refused.
    const auto clamped = call(verb::get, "/api/admin/users?limit=100000&offset=-3", secret).json();
    EXPECT_EQ(clamped.at("limit").as_int64(), 100);
    EXPECT_EQ(clamped.at("offset").as_int64(), 0);
    EXPECT_EQ(call(verb::get, "/api/admin/users?limit=abc", secret).code(), "INVALID_INPUT");
}

TEST_F(Admin, NewsGoesFromTheNewsChannelToEveryoneOrToTheTestRecipient) {
    // Naming a recipient turns the broadcast into a test for that one person. Outer spaces and
    // capitals in the name are ignored, and the markup has to come back unchanged.
    const auto test = call(verb::post, "/api/admin/news-send", secret,
                           object{{"text", "<b>Тест</b>"}, {"to_username", "  Alice "}});
    EXPECT_EQ(test.json(), (object{{"test", true}, {"to_username", "alice"}, {"sent", 1}, {"errors", 0}}));
    ASSERT_EQ(history(alice_, service_bot).size(), 1u);
    EXPECT_EQ(text_of(history(alice_, service_bot)[0]), "<b>Тест</b>");
    EXPECT_TRUE(history(bob_, service_bot).empty());

    // Without a recipient the news goes to the three people and not to the bots, hence 3 of the 7
    // accounts.
    const auto all = call(verb::post, "/api/admin/news-send", root_.token, object{{"text", "Версия 5"}});
    EXPECT_EQ(all.json(), (object{{"test", false}, {"to_username", nullptr}, {"sent", 3}, {"errors", 0}}));
    EXPECT_EQ(text_of(history(bob_, service_bot)[0]), "Версия 5");

    // The text must be a string that is not blank and not too long; 10,001 characters are refused.
    // "nobody" has the form of a name but no account, "tavrick_ai" is a bot and counts as not
    // found, and "../root" fails on its form before any lookup matters.
    const struct {
        object body;
        const char *code;
    } refused[] = {
        {object{}, "INVALID_INPUT"},
        {object{{"text", "   "}}, "INVALID_INPUT"},
        {object{{"text", 5}}, "INVALID_INPUT"},
        {object{{"text", std::string(10'001, 'x')}}, "INVALID_INPUT"},
        {object{{"text", "x"}, {"to_username", "nobody"}}, "USER_NOT_FOUND"},
        {object{{"text", "x"}, {"to_username", "tavrick_ai"}}, "USER_NOT_FOUND"},
        {object{{"text", "x"}, {"to_username", "../root"}}, "INVALID_INPUT"},
    };
    for (const auto &r : refused)
        EXPECT_EQ(call(verb::post, "/api/admin/news-send", secret, r.body).code(), r.code)
            << boost::json::serialize(r.body);
    // Bob still has only the message of the real broadcast, so no refused call reached him.
    EXPECT_EQ(history(bob_, service_bot).size(), 1u);
}

TEST_F(Admin, TheAiBotWritesAndCreditsAddUp) {
    const auto sent =
        call(verb::post, "/api/admin/ai-dm-send", secret, object{{"username", "BOB"}, {"text", "Привет"}})
            .json();
    EXPECT_EQ(sent.at("to_username").as_string(), "bob");
    const auto messages = history(bob_, ai_bot);
    ASSERT_EQ(messages.size(), 1u);
    // The id in the answer is the id of the message the recipient reads, so a caller can refer to
    // it later.
    EXPECT_EQ(messages[0].at("id").as_string(), sent.at("message_id").as_string());
    EXPECT_EQ(messages[0].at("from_id").as_string(), ai_bot);

    // Credits must be a whole number from 1 to 1,000,000. The first three values are just outside
    // or below that range, the others have the wrong type; the string "5" is not converted.
    for (const auto &bad : {boost::json::value(0), boost::json::value(-1), boost::json::value(1'000'001),
                            boost::json::value(1.5), boost::json::value("5"), boost::json::value(nullptr)}) {
        const auto answer = call(verb::post, "/api/admin/ai-premium-credits", secret,
                                 object{{"username", "bob"}, {"credits", bad}});
        EXPECT_EQ(answer.code(), "INVALID_INPUT") << boost::json::serialize(bad);
    }
    // The upper bound itself is accepted. It applies to each grant and not to the balance:
    // 1,000,000 + 1 gives 1,000,001, which also shows that the refused calls added nothing.
    call(verb::post, "/api/admin/ai-premium-credits", secret,
         object{{"username", "bob"}, {"credits", 1'000'000}});
    const auto second =
        call(verb::post, "/api/admin/ai-premium-credits", secret, object{{"username", "bob"}, {"credits", 1}})
            .json();
    EXPECT_EQ(second,
              (object{{"credits_added", 1}, {"premium_credits_balance", 1'000'001}, {"to_username", "bob"}}));
}

TEST_F(Admin, GrantingAndRevokingChangeWhoIsAdministrator) {
    EXPECT_EQ(call(verb::get, "/api/admin/overview", bob_.token).status, 403u);
    EXPECT_EQ(call(verb::post, "/api/admin/admins/grant", root_.token, object{{"username", " Bob "}}).json(),
              (object{{"username", "bob"}}));
    // The same token is admitted at once, so the right is looked up on each request and not fixed
    // when the session is made.
    EXPECT_EQ(call(verb::get, "/api/admin/overview", bob_.token).status, 200u);
    EXPECT_EQ(call(verb::get, "/api/admin/me", bob_.token).json(),
              (object{{"is_admin", true}, {"username", "bob"}}));
    EXPECT_EQ(call(verb::get, "/api/admin/admins", bob_.token).json().at("admins").as_array().size(), 2u);

    // Root is an administrator through the settings, so this route cannot take the right away, not
    // even for another administrator.
    EXPECT_EQ(call(verb::post, "/api/admin/admins/revoke", bob_.token, object{{"username", "root"}}).code(),
              "ADMIN_FROM_SETTINGS");
    EXPECT_EQ(call(verb::post, "/api/admin/admins/revoke", root_.token, object{{"username", "bob"}}).status,
              200u);
    EXPECT_EQ(call(verb::get, "/api/admin/overview", bob_.token).status, 403u);
    EXPECT_EQ(call(verb::post, "/api/admin/admins/grant", root_.token, object{{"username", "ghost"}}).code(),
              "USER_NOT_FOUND");
    // A bot is answered like an unknown user, so it can never be given the right by this route.
    EXPECT_EQ(
        call(verb::post, "/api/admin/admins/grant", root_.token, object{{"username", "tavrick_service"}})
            .code(),
        "USER_NOT_FOUND");
}

TEST(AdminRevoke, KeepsTheLastAdministrator) {
    // Uses its own service without the fixture's root, so that chief, made an administrator by the
    // seed call, is the only one left to revoke.
    running_service service;
    const auto only = service.control(
        "/__test/seed", object{{"users", array{object{{"username", "chief"}, {"email", "chief@example.test"}, {"admin", true}}}}});
    const std::string token(only.at("users").at(0).at("token").as_string());
    const auto answer =
        service.post("/api/admin/admins/revoke", object{{"username", "chief"}}, bearer(token));
    EXPECT_EQ(answer.code(), "LAST_ADMIN");
    // The refusal must leave the right in place, and the session proves it.
    EXPECT_EQ(service.get("/api/admin/overview", bearer(token)).status, 200u);
}

TEST_F(Admin, RegistrationLinksWorkAndCountAsPending) {
    const auto invite =
        call(verb::post, "/api/admin/registration-invites", secret, object{{"comment", "  партнёры  "}})
            .json();
    const std::string token(invite.at("token").as_string());
    EXPECT_EQ(invite.at("signup_path").as_string(), "/signup/" + token);
    EXPECT_TRUE(std::string(invite.at("signup_url").as_string()).ends_with("/signup/" + token));
    EXPECT_EQ(service_.get("/api/register/invite-check?token=" + token).json().at("ok"), true);
    // Must run before the next call, which makes a second link and would raise the count to 2.
    EXPECT_EQ(
        call(verb::get, "/api/admin/overview", secret).json().at("registration_invites_pending").as_int64(),
        1);
    // Sent raw with an empty body: the comment is optional, and so is the JSON around it.
    EXPECT_EQ(service_.send(verb::post, "/api/admin/registration-invites", "", bearer(root_.token)).status,
              200u);
    EXPECT_EQ(call(verb::post, "/api/admin/registration-invites", secret,
                   object{{"comment", std::string(501, 'x')}})
                  .code(),
              "INVALID_INPUT");
}

TEST_F(Admin, ReleaseUploadStoresThePackagesAndTellsTheChosenUsers) {
    // Makes bob the one person known to use Android, so the audience "android" below reaches
    // exactly one user.
    EXPECT_EQ(
        service_.post("/api/client/platform", object{{"platform", "android"}}, bearer(bob_.token)).status,
        200u);
    // A web page uploaded as a package is the hard case for the download checks: a server that
    // guessed the type from the content would let the script run.
    const std::string page = "<html><script>alert(1)</script></html>";
    const auto answer = upload({{"changelog", "Версия 5.0"},
                                {"apk", page, "evil.html"},
                                {"windows_exe", "MZ-installer", "../../setup.exe"},
                                {"broadcast_audience", "android"}});
    ASSERT_EQ(answer.status, 200u) << answer.body;
    const auto result = answer.json();
    EXPECT_EQ(result.at("notified").as_int64(), 1);
    EXPECT_EQ(result.at("stored").as_array().size(), 2u);
    EXPECT_EQ(text_of(history(bob_, service_bot)[0]), "Версия 5.0");
    EXPECT_TRUE(history(alice_, service_bot).empty());
    // The client's file name must not decide where the file goes, so its ../ steps lead nowhere.
    EXPECT_FALSE(std::filesystem::exists(data_.path().parent_path() / "setup.exe"));

    // Whatever was uploaded is a download, never a page of this origin.
    for (const auto *path : {"/static/android/zev-latest.apk", "/static/desktop/ZEV_latest_x64-setup.exe"}) {
        // Fetched without a token: released packages are open to everyone.
        const auto file = service_.get(path);
        EXPECT_EQ(file.status, 200u) << path;
        EXPECT_EQ(file.header("content-type"), "application/octet-stream") << path;
        EXPECT_TRUE(file.header("content-disposition").starts_with("attachment")) << path;
        EXPECT_EQ(file.header("x-content-type-options"), "nosniff") << path;
    }
    // The bytes come back exactly as uploaded, so the protection lies in the headers and not in
    // changing the content.
    EXPECT_EQ(service_.get("/static/android/zev-latest.apk").body, page);

    // An explicit list replaces the audience; unknown ids and bots count as errors.
    const auto listed =
        upload({{"changelog", "Только вам"},
                {"apk", "PK-apk", "zev.apk"},
                {"broadcast_audience", "all"},
                {"to_user_ids",
                 boost::json::serialize(array{alice_.id, "00000000-0000-4000-8000-00000000dead", ai_bot})}});
    EXPECT_EQ(listed.json().at("notified").as_int64(), 1);
    EXPECT_EQ(listed.json().at("errors").as_int64(), 2);
    EXPECT_EQ(text_of(history(alice_, service_bot)[0]), "Только вам");
    EXPECT_EQ(history(bob_, service_bot).size(), 1u);

    // One package of either kind is enough for a release, here only the Windows one.
    const auto everyone =
        upload({{"changelog", "Всем"}, {"windows_exe", "MZ", "s.exe"}, {"broadcast_audience", "all"}});
    EXPECT_EQ(everyone.json().at("notified").as_int64(), 3);
}

TEST_F(Admin, ARefusedReleaseUploadStoresNothing) {
    // The smallest upload that would be accepted, a changelog and one file. The first three cases
    // reuse it, so only the caller can be the reason for their refusal.
    const std::vector<part> good{{"changelog", "Версия"}, {"apk", "PK", "a.apk"}};
    const struct {
        const char *name;
        std::vector<part> parts;
        std::string token;
        unsigned status;
    } cases[] = {
        {"no credential", good, "", 401},
        {"a wrong credential", good, "wrong", 401},
        {"an ordinary user", good, alice_.token, 403},
        {"no file", {{"changelog", "Версия"}}, secret, 400},
        {"an empty file", {{"changelog", "Версия"}, {"apk", "", "a.apk"}}, secret, 400},
        {"a blank changelog", {{"changelog", "  \n "}, {"apk", "PK", "a.apk"}}, secret, 400},
        {"an unknown audience",
         {{"changelog", "x"}, {"apk", "PK", "a.apk"}, {"broadcast_audience", "ios"}},
         secret,
         400},
        {"ids that are a number",
         {{"changelog", "x"}, {"apk", "PK", "a.apk"}, {"to_user_ids", "5"}},
         secret,
         400},
        {"ids that are not ids",
         {{"changelog", "x"}, {"apk", "PK", "a.apk"}, {"to_user_ids", R"(["../x"])"}},
         secret,
         400},
        {"a part twice", {{"changelog", "x"}, {"apk", "PK", "a.apk"}, {"apk", "PK", "b.apk"}}, secret, 400},
    };
    for (const auto &c : cases) {
        service_.app().admin_credential_throttle.clear();
        // An empty token here means no Authorization header at all, which upload() cannot express.
        const auto answer =
            c.token.empty()
                ? service_.send(verb::post, "/api/admin/service-apk-upload", multipart(c.parts),
                                {{"Content-Type", std::string("multipart/form-data; boundary=") + boundary}})
                : upload(c.parts, c.token);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        // Checked after every case, so the first one that stored a package is named in the
        // failure.
        EXPECT_FALSE(std::filesystem::exists(apk_file())) << c.name;
    }
    // The caller is admitted here, so the 415 is about the JSON content type.
    const auto json_body =
        service_.post("/api/admin/service-apk-upload", object{{"changelog", "x"}}, bearer(secret));
    EXPECT_EQ(json_body.status, 415u);
    EXPECT_EQ(service_.get("/static/android/zev-latest.apk").status, 404u);
    EXPECT_TRUE(history(alice_, service_bot).empty());
}

TEST(Multipart, ReadsPartsAndRefusesMalformedBodies) {
    // Quotes are removed from the value but the space inside them is kept. The media type is
    // matched without regard to case, and another type or a missing boundary gives no value.
    EXPECT_EQ(multipart_boundary("multipart/form-data; boundary=\"a b\""), "a b");
    EXPECT_EQ(multipart_boundary("Multipart/Form-Data;boundary=xyz"), "xyz");
    EXPECT_FALSE(multipart_boundary("application/json; boundary=xyz"));
    EXPECT_FALSE(multipart_boundary("multipart/form-data"));

    // The first part has a semicolon inside a quoted file name and a line in its body that
    // resembles a delimiter but lacks a dash. The second has a lower-case header, a name without
    // quotes and an empty body.
    const std::string good = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x;y.apk\"\r\n"
                             "Content-Type: text/html\r\n\r\nline1\r\n-b-\r\n--b\r\n"
                             "content-disposition: form-data; name=note\r\n\r\n\r\n--b--\r\n";
    const auto parts = parse_multipart(good, "b");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "f");
    EXPECT_EQ((*parts)[0].filename, "x;y.apk");
    // The line break inside the body is kept, while the one before the delimiter is not part of
    // it.
    EXPECT_EQ((*parts)[0].body, "line1\r\n-b-");
    EXPECT_EQ((*parts)[1].name, "note");
    // Without a file name the member holds no value, which is how a plain field is told from a
    // file.
    EXPECT_FALSE((*parts)[1].filename);
    EXPECT_EQ((*parts)[1].body, "");

    // In order: an empty body, a missing end delimiter, a disposition other than form-data, no
    // name, and a name whose quote is never closed. One bad part refuses the whole body.
    for (const auto &bad : {
             std::string(""),
             std::string("--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nno end"),
             std::string("--b\r\nContent-Disposition: attachment; name=\"f\"\r\n\r\nx\r\n--b--"),
             std::string("--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--"),
             std::string("--b\r\nContent-Disposition: form-data; name=\"f\r\n\r\nx\r\n--b--"),
         })
        EXPECT_FALSE(parse_multipart(bad, "b")) << bad;
    std::string many;
    // Each of the 17 parts is well formed and the end delimiter is added below, so the refusal
    // concerns the body as a whole.
    for (int i = 0; i < 17; ++i)
        many += "--b\r\nContent-Disposition: form-data; name=\"p\"\r\n\r\nx\r\n";
    EXPECT_FALSE(parse_multipart(many + "--b--", "b"));
}

} // namespace
} // namespace zev::server::testing
