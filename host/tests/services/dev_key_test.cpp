/*
 * Proves that the build's signing tool and its compiled-in public key belong together. A small
 * package is signed by running the tool, its signature is parsed and checked against the
 * configured key, and the check is repeated after the package has changed.
 */
#include "context/generated_config.h"
#include "framework/services/minisign.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zev::framework::services;

// The build's own signing tool and the compiled-in key: a package signed with the development
// key of this build verifies, and one byte changed afterwards does not.
TEST(DevUpdateKey, PackagesSignedWithTheBuildsKeyVerifyAgainstTheCompiledKey) {
    const auto key_file = QStringLiteral(ZEV_DEV_UPDATE_KEY_DIR "/update.key");
    // Without the private key file nothing can be signed, so the test is skipped and not failed.
    if (!QFile::exists(key_file)) {
        GTEST_SKIP() << "this build carries a configured update key, not a development one";
    }
    const auto configured = zev::context::generated::configuration_record().configuration.updater.pubkey;
    const auto key = parse_configured_public_key(configured);
    ASSERT_TRUE(key.has_value()) << "the compiled-in key is not a minisign public key";
    EXPECT_EQ(configured.size(), 152);

    QTemporaryDir dir;
    const auto package = dir.filePath(QStringLiteral("zev-update.run"));
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    // Closing flushes the buffered bytes; the signing tool is another process and reads the
    // package from disk.
    file.close();
    ASSERT_EQ(QProcess::execute(QStringLiteral(ZEV_DEVKEY_TOOL), {QStringLiteral("sign"), key_file, package}),
              0);
    // The tool leaves the signature beside the package, under the package's name plus ".sig".
    QFile signature_file(package + QStringLiteral(".sig"));
    ASSERT_TRUE(signature_file.open(QIODevice::ReadOnly));
    const auto signature = parse_minisign_signature(signature_file.readAll());
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(verify_minisign_file(package, *signature, *key), SignatureCheck::Valid);

    // Signature and key stay the same, so the appended byte alone must turn the result to Invalid.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("#");
    file.close();
    EXPECT_EQ(verify_minisign_file(package, *signature, *key), SignatureCheck::Invalid);
}
