/*
 * Checks the HTTP side of the service: static files with their fallback to the web app, JSON
 * errors, cross-origin headers and the client version gate. Fixtures prepare a temporary directory
 * and a configuration first and then start a service on them, since both must be in place when it
 * starts. Tables of rows drive many of the tests, with SCOPED_TRACE naming the row that failed.
 * Path reservation and version comparison are also tested by calling their functions directly,
 * without a service.
 */
#include "http/static_files.h"
#include "http/version_gate.h"
#include "support/service_fixture.h"

#include <fstream>

namespace zev::server::testing {
namespace {

// Creates the parent directories first, as ofstream does not. The temporary stream closes at the
// end of its statement, so the file is complete on return.
void write_file(const std::filesystem::path &file, const std::string &text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Runs a service over a small web root. Each page holds a different word, so the body of an answer
// tells which file was served.
class Routing : public ::testing::Test {
  protected:
    void SetUp() override {
        web_ = data_.path() / "web";
        write_file(web_ / "index.html", "INDEX");
        write_file(web_ / "about.html", "ABOUT");
        write_file(web_ / "docs" / "index.html", "DOCS");
        write_file(web_ / "public.html", "PUBLIC");
        write_file(web_ / "assets" / "app-1a2b3c.js", "JS");
        // Lies beside the web root, not in it. The link made next sits inside the root but leads
        // out to this file, so a check of the requested path alone would not notice it.
        write_file(data_.path() / "secret.txt", "SECRET");
        std::filesystem::create_symlink(data_.path() / "secret.txt", web_ / "leak.txt");
        // Started last, once the files it serves exist.
        service_ = std::make_unique<running_service>(test_config(data_.path() / "data", web_));
    }

    // Declared before service_ and so destroyed after it: the service stops before its directory
    // is removed.
    temp_dir data_;
    std::filesystem::path web_;
    std::unique_ptr<running_service> service_;
};

TEST_F(Routing, AnswersHealthAsJsonOpenToEveryOrigin) {
    // Health answers carry a plain * even for an origin that the API would not accept.
    const auto res = service_->get("/health", {{"Origin", "https://elsewhere.example"}});
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.json().at("ok").as_bool(), true);
    EXPECT_EQ(res.header("access-control-allow-origin"), "*");
    EXPECT_EQ(res.header("content-type"), "application/json; charset=utf-8");
}

TEST_F(Routing, UnknownApiPathsAndWrongMethodsAnswerJsonErrors) {
    struct row {
        http::verb method;
        const char *target;
        unsigned status;
        const char *code;
    };
    // A known path with the wrong method gives 405, and an unknown one under a reserved prefix
    // gives 404 in place of the index page. A POST to an ordinary path gives 405, as the web app
    // fallback does not take that method.
    for (const auto &[method, target, status, code] : {
             row{http::verb::get, "/api/nothing-here", 404, "NOT_FOUND"},
             row{http::verb::get, "/api/login", 405, "METHOD_NOT_ALLOWED"},
             row{http::verb::post, "/health", 405, "METHOD_NOT_ALLOWED"},
             row{http::verb::get, "/static/missing.png", 404, "NOT_FOUND"},
             row{http::verb::get, "/__test", 404, "NOT_FOUND"},
             row{http::verb::post, "/somewhere", 405, "METHOD_NOT_ALLOWED"},
         }) {
        SCOPED_TRACE(target);
        const auto res = service_->send(method, target);
        EXPECT_EQ(res.status, status);
        EXPECT_EQ(res.json().at("error").as_string(), code);
    }
}

TEST_F(Routing, ServesTheWebAppWithTheIndexFallback) {
    struct row {
        const char *target;
        const char *body;
    };
    // A path without an extension finds its .html file, a directory its index, /p/ followed by a
    // token public.html, and what is left over gets the index with status 200. Decoding comes
    // before the lookup: %61 is "a", and /assets/%2e%2e/%2e%2e/secret.txt becomes
    // /assets/../../secret.txt, which would climb from web/assets to the directory holding
    // secret.txt. The rows that point outside the root get INDEX like an unknown screen, and the
    // link shows that its target counts, not just its name.
    for (const auto &[target, body] : {
             row{"/", "INDEX"},
             row{"/about", "ABOUT"},
             row{"/about.html", "ABOUT"},
             row{"/docs/", "DOCS"},
             row{"/assets/app-1a2b3c.js", "JS"},
             row{"/some/deep/screen?x=1", "INDEX"},
             row{"/p/abc123", "PUBLIC"},
             row{"/%61bout", "ABOUT"},
             // Nothing outside the root, however it is spelled.
             row{"/../secret.txt", "INDEX"},
             row{"/assets/%2e%2e/%2e%2e/secret.txt", "INDEX"},
             row{"/assets\\..\\..\\secret.txt", "INDEX"},
             row{"/leak.txt", "INDEX"},
         }) {
        SCOPED_TRACE(target);
        const auto res = service_->get(target);
        EXPECT_EQ(res.status, 200u);
        EXPECT_EQ(res.body, body);
    }
}

TEST_F(Routing, StaticHeadersFollowTheKindOfFile) {
    const auto html = service_->get("/");
    // no-cache lets a browser store the page but makes it ask again before reuse, so a new index
    // with new asset names is picked up.
    EXPECT_EQ(html.header("cache-control"), "no-cache");
    EXPECT_EQ(html.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(html.header("x-content-type-options"), "nosniff");
    const auto asset = service_->get("/assets/app-1a2b3c.js");
    // 31536000 seconds are 365 days. Such a lifetime suits a file whose name changes along with
    // its content, so a changed asset must get a new name.
    EXPECT_EQ(asset.header("cache-control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(asset.header("content-type"), "text/javascript; charset=utf-8");
}

TEST_F(Routing, HeadAnswersCarryTheLengthButNoBody) {
    // One generated answer and one file. The GET supplies the length that the HEAD answer has to
    // announce.
    for (const char *target : {"/health", "/about"}) {
        SCOPED_TRACE(target);
        const auto get = service_->get(target);
        const auto head = service_->send(http::verb::head, target);
        EXPECT_EQ(head.status, 200u);
        EXPECT_EQ(head.header("content-length"), std::to_string(get.body.size()));
        EXPECT_TRUE(head.body.empty());
    }
    // The connection stays usable: a body sent after a HEAD answer would corrupt the next one.
    const auto raw = service_->send_raw("HEAD /health HTTP/1.1\r\nHost: x\r\n\r\n"
                                        "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Both requests went over one connection. The text must occur once: finding it shows that the
    // GET was answered, and equal first and last positions show that the HEAD answer did not carry
    // the body as well.
    EXPECT_NE(raw.find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(raw.find("\"ok\":true"), raw.rfind("\"ok\":true"));
}

TEST_F(Routing, InvalidPercentEncodingIsNotFound) {
    // %ff%fe decodes to bytes that are not valid UTF-8, and %zz is not hexadecimal. Both are
    // refused outright instead of falling back to the index like an unknown path.
    EXPECT_EQ(service_->get("/%ff%fe").status, 404u);
    EXPECT_EQ(service_->get("/%zz").status, 404u);
}

TEST(ReservedPaths, NeverFallBackToTheApp) {
    for (const char *path :
         {"/api/x", "/ws", "/health", "/static/a", "/media/a", "/_blob/t", "/__test/x", "/updates/p"})
        EXPECT_TRUE(is_reserved_path(path)) << path;
    // Near misses: a reserved prefix has to end at a path segment, so /apix is not taken for /api,
    // nor /healthy for /health.
    for (const char *path : {"/", "/apix", "/wsx", "/healthy", "/p/token"})
        EXPECT_FALSE(is_reserved_path(path)) << path;
}

class Cors : public ::testing::Test {
  protected:
    temp_dir data_;
    // Initialised from data_, which therefore has to be declared first.
    running_service service_{test_config(data_.path())};
};

TEST_F(Cors, PreflightsAllowOnlyTheKnownOrigins) {
    struct row {
        const char *origin;
        bool allowed;
    };
    for (const auto &[origin, allowed] : {
             row{"zev://desktop.localhost", true},
             row{"http://localhost:5173", true},
             row{"http://127.0.0.1:4173", true},
             row{"http://127.0.0.1:39123", true}, // any loopback port in test mode
             row{"https://evil.example", false},
             row{"zev://desktop.localhost.evil.example", false},
             row{"http://localhost.evil.example", false},
             row{"http://localhost:80x", false},
             row{"null", false},
         }) {
        SCOPED_TRACE(origin);
        const auto res = service_.send(http::verb::options, "/api/login", {},
                                       {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
        // The status is 204 for refused origins too. What refuses them is the missing allow
        // header, which makes the browser withhold the real request.
        EXPECT_EQ(res.status, 204u);
        if (allowed) {
            EXPECT_EQ(res.header("access-control-allow-origin"), origin);
            EXPECT_EQ(res.header("access-control-allow-headers"),
                      "Authorization, Content-Type, X-Quen-Client-Version, If-Match");
            EXPECT_EQ(res.header("access-control-allow-methods"), "GET, POST, PUT, PATCH, DELETE, OPTIONS");
            // Browsers may reuse the preflight answer for 600 seconds, ten minutes.
            EXPECT_EQ(res.header("access-control-max-age"), "600");
        } else {
            EXPECT_FALSE(res.has_header("access-control-allow-origin"));
            EXPECT_FALSE(res.has_header("access-control-allow-headers"));
        }
    }
}

TEST_F(Cors, PrivateNetworkPreflightsAreAnswered) {
    // Browsers that guard private networks add this request header to a preflight and go on only
    // if the answer grants it.
    const auto res = service_.send(http::verb::options, "/api/client/requirements", {},
                                   {{"Origin", "zev://desktop.localhost"},
                                    {"Access-Control-Request-Method", "GET"},
                                    {"Access-Control-Request-Private-Network", "true"}});
    EXPECT_EQ(res.header("access-control-allow-private-network"), "true");
}

TEST_F(Cors, ActualAnswersEchoAnAllowedOriginAndNothingElse) {
    const auto allowed = service_.get("/api/client/requirements", {{"Origin", "zev://desktop.localhost"}});
    EXPECT_EQ(allowed.header("access-control-allow-origin"), "zev://desktop.localhost");
    // The answer now depends on the asking origin, so caches must keep it apart by that header;
    // otherwise one origin could be handed the copy made for another.
    EXPECT_EQ(allowed.header("vary"), "Origin");
    const auto foreign = service_.get("/api/client/requirements", {{"Origin", "https://evil.example"}});
    EXPECT_FALSE(foreign.has_header("access-control-allow-origin"));
    // Error answers carry the header too, or the page could not read the 401 or 426.
    const auto error = service_.get("/api/me/capabilities", {{"Origin", "zev://desktop.localhost"}});
    // No Authorization header was sent, hence the 401.
    EXPECT_EQ(error.status, 401u);
    EXPECT_EQ(error.header("access-control-allow-origin"), "zev://desktop.localhost");
}

TEST(CorsOutsideTestMode, RefusesLoopbackPortsNotOnTheList) {
    temp_dir data;
    auto config = test_config(data.path());
    // Must be set before the service is constructed from the configuration. The origin below is
    // one that the preflight table above accepts in test mode.
    config.test_mode = false;
    running_service service(config);
    const auto res =
        service.send(http::verb::options, "/api/login", {},
                     {{"Origin", "http://127.0.0.1:39123"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_FALSE(res.has_header("access-control-allow-origin"));
}

TEST(CompareVersions, OrdersLikeTheClient) {
    struct row {
        const char *a;
        const char *b;
        int sign;
    };
    // Parts compare as numbers, so 4.10.0 is above 4.2.18 although it sorts lower as text. Missing
    // parts count as 0, as does the unreadable x in 4.x.1; blanks around the version, a leading v
    // or V and the -beta suffix are ignored. The last row has a number too large for 64 bits,
    // which must still come out as the greater one and not wrap round.
    for (const auto &[a, b, sign] : {
             row{"4.2.18", "4.2.18", 0},
             row{"4.2.18", "4.10.0", -1},
             row{"4.2", "4.2.0", 0},
             row{"v4.2.19", "4.2.18", 1},
             row{" V4.2.18 ", "4.2.18", 0},
             row{"4.2.18-beta", "4.2.18", 0},
             row{"4.x.1", "4.0.1", 0},
             row{"5", "4.99.99", 1},
             row{"99999999999999999999999.0", "1.0", 1},
         }) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        const int result = compare_versions(a, b);
        // Reduces the result to -1, 0 or 1, so compare_versions is free to return other
        // magnitudes: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), sign);
    }
}

// Runs a service that demands at least 4.2.18 and keeps the token of a seeded user, so that a
// request which passes the gate can also pass authentication.
class VersionGate : public ::testing::Test {
  protected:
    void SetUp() override {
        auto config = test_config(data_.path());
        config.settings.min_client_version = "4.2.18";
        config.settings.update_url = "http://127.0.0.1:8787/loading/update";
        service_ = std::make_unique<running_service>(config);
        token_ = service_->seed_user("gate", "password-1").token;
    }
    temp_dir data_;
    std::unique_ptr<running_service> service_;
    std::string token_;
};

TEST_F(VersionGate, BlocksOnlyClientsThatSendAnOlderOrUnreadableVersion) {
    struct row {
        const char *version; // nullptr: no header
        unsigned status;
        const char *code;
    };
    // Leaving the header out passes the gate, but a header without a readable version is refused
    // as invalid. "v4.1" reads as 4.1.0 and is too low, because 1 is below 2 in the second part.
    for (const auto &[version, status, code] : {
             row{nullptr, 200, ""},
             row{"4.2.18", 200, ""},
             row{"4.3.0", 200, ""},
             row{"4.2.17", 426, "CLIENT_VERSION_TOO_LOW"},
             row{"v4.1", 426, "CLIENT_VERSION_TOO_LOW"},
             row{"", 426, "CLIENT_VERSION_INVALID"},
             row{"garbage", 426, "CLIENT_VERSION_INVALID"},
         }) {
        SCOPED_TRACE(version ? version : "(none)");
        std::map<std::string, std::string> headers{{"Authorization", "Bearer " + token_}};
        // Tests the pointer, not the text: an empty version is still sent as a header, and just
        // nullptr leaves it out.
        if (version)
            headers.emplace("X-Quen-Client-Version", version);
        const auto res = service_->get("/api/me/capabilities", headers);
        EXPECT_EQ(res.status, status);
        if (status == 426) {
            const auto body = res.json().as_object();
            EXPECT_EQ(body.at("error").as_string(), code);
            EXPECT_EQ(body.at("min_version").as_string(), "4.2.18");
            EXPECT_EQ(body.at("update_url").as_string(), "http://127.0.0.1:8787/loading/update");
            // if_contains returns a null pointer for an absent key, so this requires that the body
            // has no message at all.
            EXPECT_EQ(body.if_contains("message"), nullptr);
        }
    }
}

TEST_F(VersionGate, RequirementsAndHealthAnswerEvenAnOldClient) {
    // Far below the minimum, yet both endpoints must answer it; otherwise an outdated client could
    // not find out which version it needs.
    const std::map<std::string, std::string> old{{"X-Quen-Client-Version", "1.0.0"}};
    const auto requirements = service_->get("/api/client/requirements", old);
    ASSERT_EQ(requirements.status, 200u);
    EXPECT_EQ(requirements.json().at("min_version").as_string(), "4.2.18");
    EXPECT_EQ(requirements.json().at("open_registration").as_bool(), true);
    EXPECT_EQ(service_->get("/health", old).status, 200u);
}

TEST_F(VersionGate, TheGateComesBeforeAuthentication) {
    // A blocked client must learn that it is outdated, not that its session ended.
    const auto res = service_->get("/api/me/capabilities", {{"X-Quen-Client-Version", "1.0.0"}});
    // The request has no Authorization header either, so it fails both checks. Getting 426 and not
    // 401 shows which one runs first.
    EXPECT_EQ(res.status, 426u);
}

TEST_F(VersionGate, TestControlsChangeTheMinimumAtRunTime) {
    // JSON null removes the minimum while the service runs. This is an ASSERT because the checks
    // below mean nothing if the change was not taken.
    ASSERT_EQ(service_->post_json("/__test/config", R"({"min_client_version": null})").status, 200u);
    const auto res = service_->get(
        "/api/me/capabilities", {{"Authorization", "Bearer " + token_}, {"X-Quen-Client-Version", "1.0.0"}});
    EXPECT_EQ(res.status, 200u);
    // The removed minimum is reported as an explicit null, so the key stays present for clients
    // that read it.
    EXPECT_TRUE(service_->get("/api/client/requirements").json().at("min_version").is_null());
}

} // namespace
} // namespace zev::server::testing
