#include "platform/file_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zev::platform {
namespace {

// The service checks a path, then writes: a folder on it that turns into a link in between must
// stop the write, not carry it elsewhere.
TEST(FileAccess, AFolderThatBecameALinkStopsTheWriteAndTheRead) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto base = QFileInfo(root.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(base + "/outside"));
    ASSERT_TRUE(QFile::link(base + "/outside", base + "/docs"));

    EXPECT_NE(replace_file(base + "/docs/a.txt", "x"), std::nullopt);
    EXPECT_FALSE(QFile::exists(base + "/outside/a.txt"));
    QByteArray data;
    EXPECT_NE(read_file(base + "/docs/a.txt", data), std::nullopt);
    EXPECT_FALSE(file_exists(base + "/docs/a.txt"));
}

TEST(FileAccess, WritesReadsAndReportsWhatFailed) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto base = QFileInfo(root.path()).canonicalFilePath();
    const auto path = base + "/new.bin";
    const QByteArray bytes("\0\1\2 binary", 10);
    ASSERT_EQ(replace_file(path, bytes), std::nullopt);
    QByteArray data;
    ASSERT_EQ(read_file(path, data), std::nullopt);
    EXPECT_EQ(data, bytes);
    EXPECT_TRUE(file_exists(path));

    EXPECT_NE(replace_file(base + "/missing-folder/a.txt", "x"), std::nullopt);
    EXPECT_NE(replace_file(base, "x"), std::nullopt); // a folder is no file to replace
    EXPECT_NE(read_file(base + "/absent", data), std::nullopt);
    EXPECT_NE(replace_file(QStringLiteral("relative/a.txt"), "x"), std::nullopt);
}

} // namespace
} // namespace zev::platform
