/*
 * Tests the steps that come before the first page: building the context on a separate thread,
 * creating private directories, recognising the local origin and producing the platform script.
 * The thread tests pass a builder function to build_on_startup_thread and read back an outcome
 * holding either a context or an error text. The directory test works in a temporary folder and
 * reads the permissions back from the file system.
 */
#include "framework/local_origin.h"
#include "framework/startup_scripts.h"
#include "framework/startup_thread.h"
#include "framework/web_profile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using zev::framework::build_on_startup_thread;

TEST(StartupThread, BuildsOnItsOwnThreadWithAnEightMebibyteStack) {
    std::size_t stack_size = 0;
    char name[32] = {};
    bool other_thread = false;
    const auto caller = pthread_self();
    // The builder writes to the locals above by reference. They can be read afterwards because the
    // call returns only once the builder has delivered its context.
    const auto outcome = build_on_startup_thread([&] {
        pthread_attr_t attributes;
        // This reads the attributes of the running thread, so the size is the one in effect. The
        // filled object must be destroyed after use.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name, sizeof name);
        other_thread = !pthread_equal(caller, pthread_self());
        return zev::context::build_app_context(zev::context::generated::web_dist());
    });
    // The context is dereferenced below, so the test has to stop here if there is none.
    ASSERT_TRUE(outcome.context.has_value());
    EXPECT_TRUE(outcome.panic.empty());
    EXPECT_TRUE(outcome.thread_error.empty());
    EXPECT_TRUE(other_thread);
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    EXPECT_STREQ(name, "gen-context");
    EXPECT_EQ(outcome.context->configuration.product_name, QStringLiteral("ZEV"));
}

TEST(StartupThread, ReportsAPanicInsteadOfAContext) {
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // returning void.
    const auto outcome = build_on_startup_thread([]() -> zev::context::AppContext {
        throw std::logic_error("the package version is not a semantic version");
    });
    EXPECT_FALSE(outcome.context.has_value());
    EXPECT_EQ(outcome.panic, "the package version is not a semantic version");
}

TEST(StartupThread, DeepRecursionFitsTheStack) {
    // Roughly 6 MiB of frames: more than a default 2 MiB thread could hold, within 8 MiB.
    const auto outcome = build_on_startup_thread([] {
        // A lambda cannot name itself, so the recursion goes through a std::function captured by
        // reference.
        std::function<int(int)> dig = [&](int depth) -> int {
            // Being volatile, and read after the inner call returns, the buffer has to stay in
            // each frame. Depths 1500 down to 0 make 1501 frames of at least 4096 bytes, about 5.9
            // MiB.
            volatile char frame[4096];
            frame[0] = 1;
            return depth == 0 ? 0 : dig(depth - 1) + frame[0];
        };
        EXPECT_EQ(dig(1500), 1500);
        return zev::context::AppContext{};
    });
    EXPECT_TRUE(outcome.context.has_value());
}

TEST(WebProfile, DirectoriesArePrivateToTheUser) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The parent folder "share" does not exist yet, so the call has to create the whole path.
    const auto fresh = root.filePath(QStringLiteral("share/ru.example.desktop"));
    ASSERT_TRUE(zev::framework::ensure_private_directory(fresh));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder left readable by an older run is tightened.
    const auto existing = root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    ASSERT_TRUE(zev::framework::ensure_private_directory(existing));
    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(LocalOrigin, OnlyTheExactOriginIsLocal) {
    using zev::framework::is_local_origin;
    EXPECT_EQ(zev::framework::local_origin(), QStringLiteral("zev://desktop.localhost"));
    EXPECT_EQ(zev::framework::local_url(QStringLiteral("index.html")).toString(),
              QStringLiteral("zev://desktop.localhost/index.html"));
    EXPECT_TRUE(is_local_origin(QUrl(QStringLiteral("zev://desktop.localhost/index.html?x#y"))));
    // Each address from here on differs from the origin in one respect: a longer host, a port, a
    // user name or another scheme. A plain prefix comparison would accept the first two.
    EXPECT_FALSE(is_local_origin(QUrl(QStringLiteral("zev://desktop.localhost.example/"))));
    EXPECT_FALSE(is_local_origin(QUrl(QStringLiteral("zev://desktop.localhost:8080/"))));
    EXPECT_FALSE(is_local_origin(QUrl(QStringLiteral("zev://user@desktop.localhost/"))));
    EXPECT_FALSE(is_local_origin(QUrl(QStringLiteral("http://desktop.localhost/"))));
    EXPECT_FALSE(is_local_origin(QUrl(QStringLiteral("https://example.com/"))));
}

TEST(StartupScripts, OsScriptCarriesPlatformInformationAsJson) {
    const auto script = zev::framework::os_startup_script();
    // The marker "Object.freeze(" is 14 characters long, so start lands on the first character of
    // the JSON.
    const auto start = script.indexOf(QLatin1String("Object.freeze(")) + 14;
    const auto end = script.lastIndexOf(QLatin1String("), enumerable"));
    // A missing end marker gives -1 and fails here, before the text is cut.
    ASSERT_GT(end, start);
    const auto info = QJsonDocument::fromJson(script.mid(start, end - start).toUtf8()).object();
    EXPECT_EQ(info.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    EXPECT_EQ(info.value(QStringLiteral("family")).toString(), QStringLiteral("unix"));
    EXPECT_FALSE(info.value(QStringLiteral("arch")).toString().isEmpty());
    EXPECT_TRUE(info.contains(QStringLiteral("version")));
    EXPECT_TRUE(info.contains(QStringLiteral("locale")));
}

} // namespace
