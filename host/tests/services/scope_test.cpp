#include "framework/services/opener_service.h"
#include "framework/services/scope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zev::framework::services;
using zev::context::ScopeRules;

namespace {

ScopeRules url_rules(std::initializer_list<const char *> allow,
                     std::initializer_list<const char *> deny = {}) {
    ScopeRules rules;
    for (const auto *pattern : allow) {
        rules.allow.push_back(QJsonObject{{QStringLiteral("url"), QString::fromLatin1(pattern)}});
    }
    for (const auto *pattern : deny) {
        rules.deny.push_back(QJsonObject{{QStringLiteral("url"), QString::fromLatin1(pattern)}});
    }
    return rules;
}

struct UrlCase {
    const char *name;
    const char *url;
    bool allowed;
};

} // namespace

// The storage scope as a release build has it: HTTPS on the storage host and its subdomains.
class StorageScopeTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(StorageScopeTable, OnlyTheStorageHostAndItsSubdomainsOverHttps) {
    const auto rules = url_rules({"https://storage.zev.example*", "https://*.storage.zev.example*"});
    EXPECT_EQ(url_in_scope(QString::fromUtf8(GetParam().url), {&rules}), GetParam().allowed)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, StorageScopeTable,
    ::testing::Values(UrlCase{"host", "https://storage.zev.example/bucket/key?X-Sig=abc", true},
                      UrlCase{"host_no_path", "https://storage.zev.example", true},
                      UrlCase{"host_port", "https://storage.zev.example:8443/k", true},
                      UrlCase{"upper_case_host", "https://STORAGE.zev.example/k", true},
                      UrlCase{"subdomain", "https://eu-1.storage.zev.example/k", true},
                      UrlCase{"deep_subdomain", "https://a.b.storage.zev.example/k", true},
                      UrlCase{"plain_http", "http://storage.zev.example/k", false},
                      UrlCase{"lookalike_suffix", "https://storage.zev.example.evil.example/k", false},
                      UrlCase{"lookalike_prefix", "https://evilstorage.zev.example/k", false},
                      UrlCase{"userinfo_trick", "https://storage.zev.example@evil.example/k", false},
                      UrlCase{"userinfo_on_host", "https://user@storage.zev.example/k", false},
                      UrlCase{"parent_domain", "https://zev.example/k", false},
                      UrlCase{"other_host", "https://evil.example/storage.zev.example", false},
                      UrlCase{"relative", "/bucket/key", false}, UrlCase{"garbage", "https://", false},
                      UrlCase{"file", "file:///etc/passwd", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UrlScope, DenyWinsOverAllow) {
    const auto rules = url_rules({"https://*"}, {"https://*.internal.example*"});
    EXPECT_TRUE(url_in_scope(QStringLiteral("https://a.example/"), {&rules}));
    EXPECT_FALSE(url_in_scope(QStringLiteral("https://x.internal.example/"), {&rules}));
}

TEST(UrlScope, CommandAndServiceScopesCombine) {
    const auto command = url_rules({"https://storage.zev.example*"});
    const auto service = url_rules({}, {"https://storage.zev.example*"});
    EXPECT_FALSE(url_in_scope(QStringLiteral("https://storage.zev.example/k"), {&command, &service}));
    EXPECT_TRUE(url_in_scope(QStringLiteral("https://storage.zev.example/k"), {&command, nullptr}));
}

// The local profile's storage origin names a port: https on that port of the loopback host only,
// so the service's plain listener and any debugging endpoint on the machine stay out of reach.
class PortedStorageScopeTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(PortedStorageScopeTable, OnlyThatPortOverHttps) {
    const auto rules = url_rules({"https://127.0.0.1:8788*", "https://*.127.0.0.1:8788*"});
    EXPECT_EQ(url_in_scope(QString::fromUtf8(GetParam().url), {&rules}), GetParam().allowed)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, PortedStorageScopeTable,
    ::testing::Values(UrlCase{"storage_put", "https://127.0.0.1:8788/_storage/a?exp=1&sig=2", true},
                      UrlCase{"origin_only", "https://127.0.0.1:8788", true},
                      UrlCase{"plain_http_same_port", "http://127.0.0.1:8788/_storage/a", false},
                      UrlCase{"main_listener", "https://127.0.0.1:8787/api/me", false},
                      UrlCase{"plain_main_listener", "http://127.0.0.1:8787/api/me", false},
                      UrlCase{"devtools_endpoint", "https://127.0.0.1:9222/json/version", false},
                      UrlCase{"default_port", "https://127.0.0.1/x", false},
                      UrlCase{"explicit_443", "https://127.0.0.1:443/x", false},
                      UrlCase{"localhost", "https://localhost:8788/x", false},
                      UrlCase{"near_address", "https://127.0.0.10:8788/x", false},
                      UrlCase{"lookalike_suffix", "https://127.0.0.1.evil.example:8788/x", false},
                      UrlCase{"port_as_userinfo", "https://127.0.0.1:8788@evil.example/x", false},
                      UrlCase{"userinfo_on_host", "https://user@127.0.0.1:8788/x", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UrlScope, PatternsWithABrokenPortMatchNothing) {
    for (const auto *pattern : {"https://127.0.0.1:*", "https://127.0.0.1:0*", "https://127.0.0.1:70000*",
                                "https://127.0.0.1:+8788*", "https://127.0.0.1:87a8*"}) {
        const auto rules = url_rules({pattern});
        EXPECT_FALSE(url_in_scope(QStringLiteral("https://127.0.0.1:8788/x"), {&rules})) << pattern;
    }
}

class OpenerTable : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

// Second: what opens, or "" for a refusal.
TEST_P(OpenerTable, OpensMailTelAndWebUrlsOnly) {
    const auto rules = url_rules({"mailto:*", "tel:*", "http://*", "https://*"});
    const auto [input, expected] = GetParam();
    const auto target =
        opener_target(QString::fromUtf8(input), QStringLiteral("https://zev.example"), &rules);
    EXPECT_EQ(target ? target->toString(QUrl::FullyEncoded).toStdString() : std::string(),
              std::string(expected))
        << input;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerTable,
    ::testing::Values(std::pair{"https://example.org/a?b=1", "https://example.org/a?b=1"},
                      std::pair{"http://example.org/", "http://example.org/"},
                      std::pair{"mailto:support@zev.example", "mailto:support@zev.example"},
                      std::pair{"tel:+79990000000", "tel:+79990000000"},
                      // Our own pages open on the public web origin, path and query kept.
                      std::pair{"zev://desktop.localhost/legal/terms.html?lang=ru#p2",
                                "https://zev.example/legal/terms.html?lang=ru#p2"},
                      std::pair{"file:///etc/passwd", ""}, std::pair{"/etc/passwd", ""},
                      std::pair{"javascript:alert(1)", ""}, std::pair{"data:text/html,hi", ""},
                      std::pair{"smb://server/share", ""}, std::pair{"zev://other.localhost/x", ""},
                      std::pair{"ftp://example.org/", ""}, std::pair{"", ""}));

class PathScope : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        home_ = QDir(root_.path()).filePath(QStringLiteral("home"));
        outside_ = QDir(root_.path()).filePath(QStringLiteral("outside"));
        for (const auto *dir : {"home/Documents/sub", "home/Downloads", "home/Desktop", "outside"}) {
            ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromLatin1(dir)));
        }
        folders_ = {.download = home_ + QStringLiteral("/Downloads"),
                    .document = home_ + QStringLiteral("/Documents"),
                    .desktop = home_ + QStringLiteral("/Desktop"),
                    .home = home_};
        for (const auto *pattern : {"$DOWNLOAD", "$DOWNLOAD/**", "$DOCUMENT", "$DOCUMENT/**", "$DESKTOP",
                                    "$DESKTOP/**", "$HOME", "$HOME/**"}) {
            rules_.allow.push_back(QJsonObject{{QStringLiteral("path"), QString::fromLatin1(pattern)}});
        }
    }

    [[nodiscard]] bool allowed(const QString &path) const {
        return path_in_scope(path, rules_, folders_).has_value();
    }

    QTemporaryDir root_;
    QString home_;
    QString outside_;
    ScopeFolders folders_;
    ScopeRules rules_;
};

TEST_F(PathScope, AllowsOnlyPlainPathsInsideTheFolders) {
    ASSERT_TRUE(QFile::link(outside_, home_ + "/Documents/escape"));
    ASSERT_TRUE(QFile::link(outside_ + "/missing-folder", home_ + "/Documents/dangling-dir"));
    ASSERT_TRUE(QFile::link(home_ + "/Documents/sub", home_ + "/Desktop/docs"));
    ASSERT_TRUE(QFile::link(outside_ + "/victim.txt", home_ + "/link-out"));
    const struct {
        const char *path; // {home} and {outside} stand for the two folders
        bool allowed;
    } cases[] = {
        {"{home}/Documents/report.pdf", true},
        {"{home}/Documents/sub/new-folder/report.pdf", true}, // below, not yet existing
        {"{home}/Downloads", true},
        {"{home}/.bashrc", true}, // the home folder itself is in the list
        {"{home}//Documents///a.txt", true},
        {"{home}/Desktop/docs/a.txt", true}, // a link that stays inside
        {"{home}/Documents/escape", true},   // the link itself: replaced by a write, never followed
        {"{home}/link-out", true},           // likewise
        {"{home}/Documents/./a.txt", false}, // "." and ".." are refused outright:
        {"{home}/Documents/sub/../a.txt", false},
        {"{home}/missing/../link-out", false}, // a ".." after a missing folder skipped the link check
        {"{home}/missing/../../outside/a.txt", false},
        {"{home}/Documents/../../outside/a.txt", false},
        {"{home}/..", false},
        {"{home}/Documents/escape/a.txt", false},       // through a link that leads out
        {"{home}/Documents/dangling-dir/a.txt", false}, // through a link that leads nowhere
        {"{outside}/a.txt", false},
        {"{home}x/a.txt", false}, // a sibling whose name starts like the folder
        {"/", false},
        {"/etc/passwd", false},
        {"Documents/a.txt", false}, // relative
        {"C:/Users/u/Documents/a.txt", false},
        {"", false},
    };
    for (const auto &c : cases) {
        auto path = QString::fromLatin1(c.path);
        path.replace(QStringLiteral("{home}"), home_).replace(QStringLiteral("{outside}"), outside_);
        EXPECT_EQ(allowed(path), c.allowed) << c.path;
    }
    EXPECT_FALSE(allowed(home_ + QStringLiteral("/a") + QChar(u'\0') + QStringLiteral(".txt")));
}

TEST_F(PathScope, ResolvesLinksAmongTheFoldersButNotTheLastComponent) {
    ASSERT_TRUE(QFile::link(home_ + "/Documents/sub", home_ + "/Desktop/docs"));
    ASSERT_TRUE(QFile::link(outside_ + "/victim.txt", home_ + "/Documents/report.txt"));
    const auto docs = QFileInfo(home_ + "/Documents/sub").canonicalFilePath();
    EXPECT_EQ(path_in_scope(home_ + "/Desktop/docs/a.txt", rules_, folders_), docs + "/a.txt");
    EXPECT_EQ(resolve_path(home_ + "/Desktop/docs/report.txt"), docs + "/report.txt");
    EXPECT_EQ(resolve_path(home_ + "/Documents/report.txt"),
              QFileInfo(home_ + "/Documents").canonicalFilePath() + "/report.txt");
}

TEST_F(PathScope, AFolderThatIsALinkStillCounts) {
    const auto real_docs = outside_ + "/real-docs";
    ASSERT_TRUE(QDir().mkpath(real_docs));
    folders_.document = root_.path() + "/docs-link";
    ASSERT_TRUE(QFile::link(real_docs, folders_.document));
    EXPECT_TRUE(allowed(folders_.document + "/a.txt"));
    EXPECT_TRUE(allowed(real_docs + "/a.txt"));
    EXPECT_FALSE(allowed(outside_ + "/a.txt"));
}
