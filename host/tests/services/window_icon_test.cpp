#include "framework/services/window_service.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

using zev::framework::services::WindowService;

// The overlay badge is drawn into the lower right corner of the window icon and nowhere else;
// clearing it (a null image) gives the plain icon back.
TEST(WindowOverlayIcon, TheBadgeSitsInTheLowerRightCorner) {
    QImage base_image(32, 32, QImage::Format_ARGB32);
    base_image.fill(QColor(0, 0, 255));
    const QIcon base(QPixmap::fromImage(base_image));
    QImage badge(16, 16, QImage::Format_ARGB32);
    badge.fill(QColor(198, 40, 40));

    const auto composed = WindowService::icon_with_overlay(base, badge).pixmap(32, 32).toImage();
    ASSERT_EQ(composed.size(), QSize(32, 32));
    EXPECT_EQ(QColor(composed.pixel(2, 2)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(composed.pixel(29, 29)), QColor(198, 40, 40));
    EXPECT_EQ(QColor(composed.pixel(29, 2)), QColor(0, 0, 255));

    const auto cleared = WindowService::icon_with_overlay(base, QImage()).pixmap(32, 32).toImage();
    EXPECT_EQ(QColor(cleared.pixel(29, 29)), QColor(0, 0, 255));
}
