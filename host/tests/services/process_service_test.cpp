#include "fake_app.h"
#include "framework/services/process_service.h"

#include <QTest>

using namespace zev::framework::services;

TEST(ProcessService, RestartStartsTheProgramAgainThenExitsWithZero) {
    FakeApp app;
    int started = 0;
    app.add(std::make_unique<ProcessService>([&] {
        ++started;
        return true;
    }));
    const auto result = call(app, "process", "restart");
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(started, 1);
    // The answer goes out first; the exit follows from the event loop.
    EXPECT_FALSE(app.exit_code.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.exit_code.has_value(); }, 2000));
    EXPECT_EQ(app.exit_code, 0);
}

TEST(ProcessService, ARestartThatCannotStartKeepsThisProcess) {
    FakeApp app;
    app.add(std::make_unique<ProcessService>([] { return false; }));
    EXPECT_FALSE(call(app, "process", "restart").ok());
    // Runs the event loop for a moment, so an exit queued behind the failed answer would show up
    // before the check.
    QTest::qWait(50);
    EXPECT_FALSE(app.exit_code.has_value());
}

TEST(ProcessService, ExitIsNotOnTheList) {
    FakeApp app;
    // The starter would succeed, so the refusal comes from the permission list alone.
    app.add(std::make_unique<ProcessService>([] { return true; }));
    const auto result = call(app, "process", "exit", {{"code", 0}});
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("not on the permission list")));
    EXPECT_FALSE(app.exit_code.has_value());
}
