/*
 * Tests how a request URL becomes an asset key and how that key becomes a response. The key tests
 * need no assets, while the request tests resolve against an embedded fixture and compare bodies
 * with the same files on disk. Further tests cover the origin header, separate buffers, an empty
 * file, a source without an index page and the log messages of the fallback chain.
 */
#include "context/asset_source.h"
#include "framework/asset_protocol.h"

#include <QFile>
#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace zev::context::generated {
EmbeddedAssetDescriptor fixture_dist();
}

namespace {

using zev::context::AssetSource;
using zev::framework::asset_key_for_url;
using zev::framework::resolve_asset_request;

// Built on first use and shared by the tests as a const object, so no test can change what another
// one sees.
const AssetSource &fixture() {
    static const AssetSource source(zev::context::generated::fixture_dist());
    return source;
}

// Keys start with "/", so they are appended directly to the fixture directory. A file that can't
// be opened fails the calling test but doesn't stop it, and the returned bytes are then empty.
QByteArray file_bytes(const QString &key) {
    QFile file(QStringLiteral(ZEV_FIXTURE_DIST) + key);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << key.toStdString();
    return file.readAll();
}

struct KeyCase {
    const char *url;
    const char *key;
};

TEST(AssetKey, FollowsTheRequestSteps) {
    // The rows pin the order of the steps. Query and fragment go first, and a "?" behind "#"
    // belongs to the fragment. Percent-decoding comes before splitting into parts, so a%2Fb gives
    // /a/b and %5C acts as a separator like a plain backslash. The lone byte %FF isn't valid UTF-8
    // and becomes U+FFFD. Another scheme or host gives the index page, including
    // desktop.localhost.example, which merely begins with the right host.
    const KeyCase cases[] = {
        {"zev://desktop.localhost", "/index.html"},
        {"zev://desktop.localhost/", "/index.html"},
        {"zev://desktop.localhost/?x=1", "/index.html"},
        {"zev://desktop.localhost/terms", "/terms"},
        {"zev://desktop.localhost/terms/", "/terms"},
        {"zev://desktop.localhost/terms//", "/terms"}, // only one trailing "/" is cut; empty parts vanish
        {"zev://desktop.localhost/index.html?a=1#b", "/index.html"},
        {"zev://desktop.localhost/index.html#b?c", "/index.html"},
        {"zev://desktop.localhost/%61dmin", "/admin"},
        {"zev://desktop.localhost/icons_new/banknote-arrow-up%201.svg", "/icons_new/banknote-arrow-up 1.svg"},
        {"zev://desktop.localhost/emoji%5Clock.svg", "/emoji/lock.svg"},
        {"zev://desktop.localhost/emoji\\lock.svg", "/emoji/lock.svg"},
        {"zev://desktop.localhost//emoji//./lock.svg", "/emoji/lock.svg"},
        {"zev://desktop.localhost/%D0%B4%D0%BE%D0%BA", "/док"},
        {"zev://desktop.localhost/%FF", "/\uFFFD"},
        {"zev://desktop.localhost/a%2Fb", "/a/b"},
        {"https://example.com/terms", "/index.html"},
        {"zev://desktop.localhost.example/terms", "/index.html"},
        {"zev://other/terms", "/index.html"},
    };
    for (const auto &c : cases) {
        // Both sides are read as UTF-8, which the Cyrillic row depends on; the URL is printed to
        // identify a failing row.
        EXPECT_EQ(asset_key_for_url(QString::fromUtf8(c.url)), QString::fromUtf8(c.key)) << c.url;
    }
}

struct RequestCase {
    const char *url;
    const char *served;
    const char *type;
};

TEST(AssetRequest, ResolvesWithFallbacks) {
    // The lookup tries the key itself, then key.html, then key/index.html, and finally
    // /index.html. So /terms is served from /terms.html and /docs from /docs/index.html, while
    // /admin matches nothing and gets the index page. A missing script also ends there.
    const RequestCase cases[] = {
        {"zev://desktop.localhost/", "/index.html", "text/html"},
        {"zev://desktop.localhost/index.html?q=1#top", "/index.html", "text/html"},
        {"zev://desktop.localhost/terms", "/terms.html", "text/html"},
        {"zev://desktop.localhost/terms/", "/terms.html", "text/html"},
        {"zev://desktop.localhost/terms.html", "/terms.html", "text/html"},
        {"zev://desktop.localhost/TERMS", "/index.html", "text/html"}, // keys are case-sensitive
        {"zev://desktop.localhost/admin", "/index.html", "text/html"},
        {"zev://desktop.localhost/%61dmin", "/index.html", "text/html"},
        {"zev://desktop.localhost/loading/update", "/index.html", "text/html"},
        {"zev://desktop.localhost/docs", "/docs/index.html", "text/html"},
        {"zev://desktop.localhost/docs/", "/docs/index.html", "text/html"},
        {"zev://desktop.localhost/emoji/lock-keyhole-open.svg?v=3", "/emoji/lock-keyhole-open.svg",
         "image/svg+xml"},
        {"zev://desktop.localhost/emoji%5Clock-keyhole-open.svg", "/emoji/lock-keyhole-open.svg",
         "image/svg+xml"},
        {"zev://desktop.localhost/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js", "text/javascript"},
        {"zev://desktop.localhost/assets/missing-00000000.js", "/index.html", "text/html"},
        {"zev://desktop.localhost/manifest.webmanifest", "/manifest.webmanifest",
         "application/manifest+json"},
        {"zev://desktop.localhost/icons/favicon-32x32.png", "/icons/favicon-32x32.png", "image/png"},
        {"zev://desktop.localhost/icons_new/banknote-arrow-up%201.svg", "/icons_new/banknote-arrow-up 1.svg",
         "image/svg+xml"},
        {"zev://desktop.localhost/robots.txt", "/robots.txt", "text/plain"},
        {"https://example.com/terms", "/index.html", "text/html"},
    };
    for (const auto &c : cases) {
        const auto response = resolve_asset_request(fixture(), QString::fromUtf8(c.url), QString());
        ASSERT_TRUE(response.ok) << c.url;
        EXPECT_EQ(response.served_key, QString::fromUtf8(c.served)) << c.url;
        // The type has to follow the file served, not the URL: the missing .js row expects
        // text/html.
        EXPECT_EQ(response.content_type, QByteArray(c.type)) << c.url;
        EXPECT_EQ(response.body, file_bytes(response.served_key)) << c.url;
    }
}

TEST(AssetRequest, ServesPagesByteForByteWithTheOriginHeader) {
    const auto response =
        resolve_asset_request(fixture(), QStringLiteral("zev://desktop.localhost/index.html"),
                              QStringLiteral("zev://desktop.localhost"));
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.body, file_bytes(QStringLiteral("/index.html")));
    // The page must reach the caller without a nonce inserted into it.
    EXPECT_FALSE(response.body.contains("nonce"));
    // Fatal, because the next lines index into the list; it also rules out additional headers.
    ASSERT_EQ(response.headers.size(), 1);
    EXPECT_EQ(response.headers[0].first, QByteArray("Access-Control-Allow-Origin"));
    EXPECT_EQ(response.headers[0].second, QByteArray("zev://desktop.localhost"));
}

TEST(AssetRequest, EachRequestGetsItsOwnBuffer) {
    auto first = resolve_asset_request(fixture(), QStringLiteral("zev://desktop.localhost/terms"), QString());
    const auto second =
        resolve_asset_request(fixture(), QStringLiteral("zev://desktop.localhost/terms"), QString());
    // QByteArray shares its data until written to, so this write must detach or already own its
    // buffer. The second body is compared with the file on disk and would show the X if both used
    // the same memory. The page must not be empty for index 0 to exist.
    first.body[0] = 'X';
    EXPECT_EQ(second.body, file_bytes(QStringLiteral("/terms.html")));
}

TEST(AssetRequest, EmptyFileIsServed) {
    const auto response =
        resolve_asset_request(fixture(), QStringLiteral("zev://desktop.localhost/empty.txt"), QString());
    ASSERT_TRUE(response.ok);
    // An empty file counts as found. The served key proves that the lookup didn't treat it as
    // missing and move on to the index page.
    EXPECT_EQ(response.served_key, QStringLiteral("/empty.txt"));
    EXPECT_TRUE(response.body.isEmpty());
}

TEST(AssetRequest, FailsWithoutIndex) {
    // A default descriptor holds no assets, so even the last fallback finds nothing and the
    // request has to fail.
    const AssetSource empty(zev::context::EmbeddedAssetDescriptor{});
    EXPECT_FALSE(resolve_asset_request(empty, QStringLiteral("zev://desktop.localhost/"), QString()).ok);
}

TEST(AssetRequest, LogsEachFallbackAtDebugLevel) {
    // The message handler must be a plain function pointer, so the lambda can't capture; a static
    // list is reachable without that. It is cleared because a static outlives one run when tests
    // are repeated in the same process.
    static QStringList messages;
    messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zev.assets.debug=true"));
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages.append(text); });
    const auto response =
        resolve_asset_request(fixture(), QStringLiteral("zev://desktop.localhost/admin"), QString());
    // The handler and the filter rules are process-wide. Both are reset before the first ASSERT,
    // which would otherwise return early and leave them in place for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(response.ok);
    // One message for each step past the exact key /admin. The handler collects messages of every
    // category, so any unrelated output during the request would also break the count.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("/admin.html")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("/admin/index.html")));
    // The opening quote right before the slash matters: without it, "/admin/index.html" would
    // match as well.
    EXPECT_TRUE(messages[2].contains(QStringLiteral("\"/index.html\"")));
}

} // namespace
