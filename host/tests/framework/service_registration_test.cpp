/*
 * Registers the application's services in a fresh builder, then checks their names, their order
 * and which of them bring a startup script.
 */
#include "framework/app_builder.h"
#include "framework/startup_scripts.h"
#include "lib/run.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceRegistration, EightPluginsInTheirFixedOrderWithTwoStartupScripts) {
    zev::framework::AppBuilder builder;
    zev::lib::register_services(builder);
    std::vector<QString> names;
    for (const auto &service : builder.services()) {
        names.push_back(service->name());
    }
    const std::vector<QString> expected{
        QStringLiteral("opener"),  QStringLiteral("dialog"),       QStringLiteral("fs"),
        QStringLiteral("http"),    QStringLiteral("notification"), QStringLiteral("os"),
        QStringLiteral("updater"), QStringLiteral("process"),
    };
    // The order is compared as well as the names, so moving a registration fails here. A mismatch
    // ends the test before the script checks, which rely on these names.
    ASSERT_EQ(names, expected);
    // Scripts are injected in registration order, so the opener's listener precedes the platform data.
    for (const auto &service : builder.services()) {
        const auto script = service->startup_script();
        if (service->name() == QLatin1String("opener")) {
            EXPECT_EQ(script, zev::framework::opener_startup_script());
        } else if (service->name() == QLatin1String("os")) {
            EXPECT_EQ(script, zev::framework::os_startup_script());
        } else {
            // A service that gains a script needs its own branch above, because any name without
            // one must return an empty script.
            EXPECT_TRUE(script.isEmpty()) << service->name().toStdString();
        }
    }
}

} // namespace
