/*
 * Checks embedded asset tables against the directories they were built from, and the Brotli
 * decoder that unpacks them. One helper reads a directory from disk and compares keys, contents,
 * sizes and script hashes with a descriptor; it runs for both the small fixture and the real web
 * build. The decoder tests take their streams from the same tables, once damaged and once without
 * a size hint.
 */
#include "context/asset_hash.h"
#include "context/asset_source.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace zev::context::generated {
EmbeddedAssetDescriptor fixture_dist();
}

namespace {

using zev::context::AssetSource;
using zev::context::EmbeddedAssetDescriptor;

struct DistFile {
    QString key;
    QByteArray content;
};

// Hidden files are included, since the entry count is compared exactly. Keys are the path relative
// to the root with a leading "/", and the order is whatever the iterator yields.
std::vector<DistFile> read_dist(const QString &root) {
    std::vector<DistFile> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const auto path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.push_back({QLatin1Char('/') + QDir(root).relativeFilePath(path), file.readAll()});
    }
    return files;
}

// Computed here with Qt, apart from the embedder's libsodium code.
std::vector<std::string> expected_script_hashes(const std::vector<DistFile> &files) {
    std::vector<std::pair<QString, std::string>> hashes;
    for (const auto &file : files) {
        if (!file.key.endsWith(QLatin1String(".js"))) {
            continue;
        }
        auto text = file.content;
        // Hashes are taken over text with LF line ends, so a script stored with CR LF hashes like
        // its LF twin. Only this copy changes; the content compared with the table keeps its
        // bytes.
        text.replace("\r\n", "\n");
        const auto digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64();
        // The upper-cased key serves only for sorting and is dropped afterwards.
        hashes.emplace_back(file.key.toUpper(), "'sha256-" + digest.toStdString() + "'");
    }
    std::sort(hashes.begin(), hashes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::string> ordered;
    for (const auto &entry : hashes) {
        ordered.push_back(entry.second);
    }
    return ordered;
}

// The view doesn't own its bytes, so callers keep the QByteArray in a named variable while a
// lookup uses it.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void expect_table_matches_dist(const EmbeddedAssetDescriptor &descriptor, const QString &root) {
    const auto files = read_dist(root);
    // Without this, a wrong or empty directory would let the loops below pass without checking
    // anything.
    ASSERT_FALSE(files.empty()) << root.toStdString();
    const AssetSource source(descriptor);
    EXPECT_EQ(descriptor.table.entries.size(), files.size());
    // The number of displacements has to be the bucket count that the hash code derives from the
    // number of files.
    EXPECT_EQ(descriptor.table.displacements.size(), zev::context::asset_hash::bucket_count(files.size()));
    for (const auto &file : files) {
        const auto key = file.key.toUtf8();
        const auto body = source.get(view(key));
        ASSERT_TRUE(body.has_value()) << key.toStdString();
        EXPECT_TRUE(*body == file.content) << key.toStdString();
        // Every stream is compressed, and its recorded size is the real one.
        const auto *asset = descriptor.table.find(view(key));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->unpacked_size, static_cast<std::uint32_t>(file.content.size()));
        // Holds for empty files too, as even empty input compresses to at least one byte.
        EXPECT_GT(asset->size, 0u);
    }
    // Keys are exact: other spellings of present keys find nothing.
    for (const auto &file : files) {
        const auto upper = file.key.toUpper().toUtf8();
        // Keys without lower-case letters are their own upper-case form and would rightly be
        // found.
        if (upper != file.key.toUtf8()) {
            EXPECT_EQ(descriptor.table.find(view(upper)), nullptr) << upper.toStdString();
        }
        const auto slash = (file.key + QLatin1Char('/')).toUtf8();
        EXPECT_EQ(descriptor.table.find(view(slash)), nullptr);
    }
    EXPECT_EQ(descriptor.table.find("/no/such/file"), nullptr);
    EXPECT_EQ(descriptor.table.find(""), nullptr);

    std::vector<std::string> hashes(descriptor.script_hashes.begin(), descriptor.script_hashes.end());
    EXPECT_EQ(hashes, expected_script_hashes(files));
    for (const auto &hash : hashes) {
        // The opening quote and "sha256-" take 8 characters, Base64 of a 32-byte digest takes 44
        // and the closing quote 1, which makes 53.
        EXPECT_EQ(hash.size(), 53u);
    }
    EXPECT_TRUE(descriptor.per_page_hashes.empty());
}

TEST(EmbeddedTable, FixtureDistIsCompleteAndExact) {
    expect_table_matches_dist(zev::context::generated::fixture_dist(), QStringLiteral(ZEV_FIXTURE_DIST));
}

TEST(EmbeddedTable, FixtureScriptHashesNormaliseLineEndsAndSortUpperCased) {
    const auto descriptor = zev::context::generated::fixture_dist();
    // "/_worker.js" sorts before "/assets/…" byte-wise but after "/SW.JS" once upper-cased.
    ASSERT_EQ(descriptor.script_hashes.size(), 4u);
    // Written with LF although the stored file has CR LF, so the hashes agree only if line ends
    // were normalised.
    QByteArray hero("window.chatHero = 1;\nconsole.log(\"hero\");\n");
    const auto hero_hash =
        "'sha256-" + QCryptographicHash::hash(hero, QCryptographicHash::Sha256).toBase64().toStdString() +
        "'";
    EXPECT_EQ(descriptor.script_hashes[1], hero_hash); // "/CHAT-HERO.JS", stored with CR LF
    QByteArray worker("postMessage(\"worker\");\n");
    const auto worker_hash =
        "'sha256-" + QCryptographicHash::hash(worker, QCryptographicHash::Sha256).toBase64().toStdString() +
        "'";
    EXPECT_EQ(descriptor.script_hashes[3], worker_hash);
}

TEST(EmbeddedTable, WebDistIsCompleteAndExact) {
    expect_table_matches_dist(zev::context::generated::web_dist(), QStringLiteral(ZEV_WEB_DIST_DIR));
}

TEST(BrotliDecode, RejectsDamagedStreams) {
    const auto descriptor = zev::context::generated::fixture_dist();
    const auto *asset = descriptor.table.find("/terms.html");
    ASSERT_NE(asset, nullptr);
    const auto stream = descriptor.table.stream(*asset);
    // The intact stream must decode first; this ties the failures below to the damage done to it.
    ASSERT_TRUE(zev::context::brotli_decode(stream, asset->unpacked_size).has_value());
    // One missing byte leaves the stream unfinished, which must be an error and not a shortened
    // result.
    EXPECT_FALSE(zev::context::brotli_decode(stream.first(stream.size() - 1), 0).has_value());
    std::vector<unsigned char> trailing(stream.begin(), stream.end());
    // Bytes left over after the end of the stream must be refused as well, even a single zero.
    trailing.push_back(0);
    EXPECT_FALSE(zev::context::brotli_decode(trailing, 0).has_value());
    const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(zev::context::brotli_decode(garbage, 0).has_value());
}

TEST(BrotliDecode, LargeOutputSpansManyBuffers) {
    // Without a size hint the answer's buffer starts at one byte and doubles: many rounds.
    const auto descriptor = zev::context::generated::web_dist();
    std::size_t largest = 0;
    for (const auto &asset : descriptor.table.entries) {
        largest = std::max<std::size_t>(largest, asset.unpacked_size);
    }
    // A single byte already fits the starting buffer, so nothing would grow. By contrast, 1000
    // bytes need ten doublings, from 1 to 1024.
    if (largest < 2) {
        GTEST_SKIP() << "the web build has no asset of more than one byte";
    }
    for (const auto &asset : descriptor.table.entries) {
        // Several assets may share the largest size; each of them is decoded.
        if (asset.unpacked_size == largest) {
            const auto body = zev::context::brotli_decode(descriptor.table.stream(asset), 0);
            ASSERT_TRUE(body.has_value());
            EXPECT_EQ(static_cast<std::size_t>(body->size()), largest);
        }
    }
}

} // namespace
