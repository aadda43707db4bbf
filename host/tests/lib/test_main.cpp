#include <QApplication>
#include <gtest/gtest.h>

// The tray icon and its menu are widgets-module objects and need a QApplication; the offscreen
// platform keeps the suite independent of a display.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
