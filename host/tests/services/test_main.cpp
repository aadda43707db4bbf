#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char **argv) {
    // Test discovery runs the binary without the test environment, so no display is assumed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
