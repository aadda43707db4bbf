/*
 * Compares the built application context with literal values and with macros from the build
 * settings, so a changed setting has to be confirmed here. Except for the version parser's table,
 * the tests read one shared context made on first use from web_dist(). They go through
 * configuration, package data, window icon and assets in turn. The update key is unpacked layer by
 * layer, and the version table checks parsing and, for valid texts, printing back.
 */
#include "context/app_context.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using zev::context::AppContext;
using zev::context::SemanticVersion;

// Returns the same object on each call. The window test depends on that: it compares an address
// taken from one call with a pointer obtained through another.
const AppContext &context() {
    static const AppContext built = zev::context::build_app_context(zev::context::generated::web_dist());
    return built;
}

TEST(AppConfiguration, CarriesTheApplicationValues) {
    const auto &config = context().configuration;
    EXPECT_EQ(config.product_name, QStringLiteral("ZEV"));
    // A literal next to the build setting, so both must be changed for a new version. The update
    // path and the parsed package version further down repeat these numbers.
    EXPECT_EQ(config.version, QStringLiteral("4.2.18"));
    // From the build settings, which the web application reads too: one version for both programs.
    EXPECT_EQ(config.version, QStringLiteral(ZEV_SETTINGS_VERSION));
    EXPECT_EQ(config.identifier, QStringLiteral(ZEV_EXPECTED_IDENTIFIER));
    EXPECT_EQ(config.dev_url, QUrl(QStringLiteral("http://localhost:5173/")));
    EXPECT_EQ(config.frontend_dist, QStringLiteral("../dist"));
    EXPECT_EQ(config.bundle_icons,
              QStringList({QStringLiteral("icons/32x32.png"), QStringLiteral("icons/128x128.png"),
                           QStringLiteral("icons/128x128@2x.png"), QStringLiteral("icons/icon.icns"),
                           QStringLiteral("icons/icon.ico")}));
    EXPECT_FALSE(config.csp_enabled);
}

TEST(AppConfiguration, IdentifierIsReversedDomainEndingInDesktop) {
    const auto parts = context().configuration.identifier.split(QLatin1Char('.'));
    // At least three parts, as in `com.example.desktop`. Stopping here also keeps last() off an
    // empty list.
    ASSERT_GE(parts.size(), 3);
    EXPECT_EQ(parts.last(), QStringLiteral("desktop"));
    for (const auto &part : parts) {
        // split keeps empty parts, so a leading, trailing or doubled dot shows up here as an empty
        // string.
        EXPECT_FALSE(part.isEmpty());
    }
}

TEST(AppConfiguration, HasExactlyTheMainWindow) {
    const auto &windows = context().configuration.windows;
    // front() needs an element, so a wrong count has to end the test.
    ASSERT_EQ(windows.size(), 1u);
    const auto &w = windows.front();
    EXPECT_EQ(w.label, QStringLiteral("main"));
    EXPECT_EQ(w.url, QStringLiteral("index.html"));
    EXPECT_EQ(w.title, QStringLiteral("ZEV"));
    EXPECT_EQ(w.width, 1200);
    EXPECT_EQ(w.height, 800);
    EXPECT_FALSE(w.decorations);
    EXPECT_FALSE(w.drag_drop_enabled);
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
    EXPECT_TRUE(w.focus && w.visible && w.shadow && w.create);
    EXPECT_FALSE(w.center || w.fullscreen || w.maximized || w.transparent || w.always_on_top ||
                 w.always_on_bottom || w.visible_on_all_workspaces || w.content_protected || w.skip_taskbar);
    EXPECT_FALSE(w.zoom_hotkeys_enabled || w.incognito || w.use_https_scheme);
    // Compares addresses: the lookup must return the entry inside windows, not a copy, and null
    // for a label that isn't there.
    EXPECT_EQ(context().configuration.window(QStringLiteral("main")), &w);
    EXPECT_EQ(context().configuration.window(QStringLiteral("other")), nullptr);
}

TEST(AppConfiguration, UpdaterEndpointAndKey) {
    const auto &updater = context().configuration.updater;
    ASSERT_EQ(updater.endpoints.size(), 1);
    EXPECT_EQ(updater.endpoints.front(),
              QStringLiteral(ZEV_EXPECTED_UPDATE_ORIGIN) +
                  QStringLiteral("/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"));
    // auto makes a copy here, so filling in the placeholders leaves the shared context as it was
    // for the other tests.
    auto url = updater.endpoints.front();
    url.replace(QStringLiteral("{{target}}"), QStringLiteral("linux"))
        .replace(QStringLiteral("{{arch}}"), QStringLiteral("x86_64"))
        .replace(QStringLiteral("{{current_version}}"), context().configuration.version);
    EXPECT_TRUE(url.endsWith(QStringLiteral("/api/desktop/updates/linux/x86_64/4.2.18")));
    // Strict mode doesn't repair unsuitable characters as the tolerant mode would, so the
    // filled-in address must be well formed by itself.
    EXPECT_TRUE(QUrl(url, QUrl::StrictMode).isValid());

    // The key is the Base64 of a minisign public key file: comment line with the key id, key line.
    EXPECT_EQ(updater.pubkey.size(), 152);
    // With the abort option one wrong character yields an empty array instead of being skipped. An
    // empty array splits into a single line, so a damaged key fails at the line count below.
    const auto file =
        QByteArray::fromBase64(updater.pubkey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto lines = file.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("untrusted comment: minisign public key "));
    const auto key = QByteArray::fromBase64(lines[1]);
    // A minisign public key is 2 bytes of algorithm, 8 of key id and 32 of key, 42 together. The
    // line above is decoded without the abort option, which skips foreign characters, so this
    // length is what shows a damaged line.
    ASSERT_EQ(key.size(), 42);
    EXPECT_EQ(key.left(2), QByteArray("Ed"));
    // The branches compare at different layers: decoded bytes against the file on disk, or the
    // Base64 text against the build's value.
    if (QByteArray(ZEV_EXPECTED_UPDATE_PUBKEY).isEmpty()) {
        // A development build compiles in the key generated into its build tree.
        QFile pub(QStringLiteral(ZEV_DEV_UPDATE_PUB));
        ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
        EXPECT_EQ(file, pub.readAll());
    } else {
        EXPECT_EQ(updater.pubkey, QStringLiteral(ZEV_EXPECTED_UPDATE_PUBKEY));
    }
}

TEST(PackageDescription, VersionIsParsedAndMatchesTheConfiguration) {
    const auto &package = context().package;
    EXPECT_EQ(package.name, QStringLiteral("ZEV"));
    // The last two fields are the pre-release and build parts, both empty here. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(package.version, (SemanticVersion{4, 2, 18, {}, {}}));
    EXPECT_EQ(package.version.to_string(), context().configuration.version);
    EXPECT_EQ(package.package_name, QStringLiteral("quen_desktop"));
    EXPECT_FALSE(package.authors.isEmpty());
    EXPECT_TRUE(package.description.contains(QStringLiteral("Тарн//Зев")));
    EXPECT_FALSE(package.description.contains(QLatin1Char('\n')));
}

TEST(DefaultWindowIcon, Is32By32OpaqueRgba) {
    const auto &icon = context().default_window_icon;
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Steps through the alpha bytes: 3, 7, 11 and so on, with i / 4 giving the pixel, so i = 7 is
    // pixel 1. The 4096 bytes are 32 x 32 pixels of 4 bytes.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        // Allows 254 as well as 255. The assertion ends the test at the first bad pixel instead of
        // reporting up to 1024 of them.
        ASSERT_GE(icon.rgba[i], 254) << "pixel " << i / 4;
    }
    const auto image = icon.to_image();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    // The image is a copy: it outlives nothing it points into.
    EXPECT_NE(static_cast<const void *>(image.constBits()), static_cast<const void *>(icon.rgba.data()));
}

TEST(AppContext, AssetSourceServesTheEmbeddedIndex) {
    const auto index = context().assets->get("/index.html");
    ASSERT_TRUE(index.has_value());
    // Looks just for some markup, so the page's content can change without touching this test.
    EXPECT_TRUE(index->contains("<"));
}

struct VersionCase {
    const char *text;
    // When false, the fields after it are not looked at and are filled with zeros and empty
    // strings.
    bool valid;
    quint64 major, minor, patch;
    const char *pre;
    const char *build;
};

TEST(SemanticVersion, ParsesStrictly) {
    // The refused rows each break one rule: a missing part, a leading zero in a number or in a
    // numeric pre-release part, a space, a prefix, or nothing after the hyphen. The twenty nines
    // exceed the largest quint64, about 1.8e19, and must be refused, not wrapped. In `alpha-1` the
    // second hyphen belongs to the pre-release part.
    const VersionCase cases[] = {
        {"4.2.18", true, 4, 2, 18, "", ""},
        {"0.0.0", true, 0, 0, 0, "", ""},
        {"1.2.3-rc.1+build.5", true, 1, 2, 3, "rc.1", "build.5"},
        {"1.2.3-alpha-1", true, 1, 2, 3, "alpha-1", ""},
        {"1.2", false, 0, 0, 0, "", ""},
        {"01.2.3", false, 0, 0, 0, "", ""},
        {"1.2.3-01", false, 0, 0, 0, "", ""},
        {"1.2.3 ", false, 0, 0, 0, "", ""},
        {"v1.2.3", false, 0, 0, 0, "", ""},
        {"1.2.3-", false, 0, 0, 0, "", ""},
        {"99999999999999999999.0.0", false, 0, 0, 0, "", ""},
    };
    for (const auto &c : cases) {
        const auto parsed = SemanticVersion::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(*parsed, (SemanticVersion{c.major, c.minor, c.patch, QString::fromUtf8(c.pre),
                                                QString::fromUtf8(c.build)}))
                << c.text;
            // Printing must give back the exact input, which shows that the hyphen and plus sign
            // are put back where needed and left out otherwise.
            EXPECT_EQ(parsed->to_string(), QString::fromUtf8(c.text));
        }
    }
}

} // namespace
