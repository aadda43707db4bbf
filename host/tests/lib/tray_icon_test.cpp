/*
 * Tests the tooltip text for an unread count and the tray icon's menu and click handling. Clicks
 * are simulated by emitting the icon's own activated signal and by triggering menu actions, so no
 * real tray is needed. The icon answers with two signals, menu_event carrying an item's id and
 * show_requested asking for the window, and signal spies count them.
 */
#include "lib/tray_icon.h"
#include "lib/tray_tooltip.h"

#include <QPixmap>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zev::lib {
namespace {

TEST(TrayTooltip, BrandAloneOrBrandWithCount) {
    const struct {
        quint32 count;
        const char *text;
    } cases[] = {
        {0, "Тарн//Зев"},
        {1, "Тарн//Зев — 1 непрочитанных"},
        {120, "Тарн//Зев — 120 непрочитанных"},
        {4294967295u, "Тарн//Зев — 4294967295 непрочитанных"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tray_tooltip(c.count), QString::fromUtf8(c.text)) << c.count;
    }
    // The dash is U+2014 between two plain spaces, and the longest text fits a 64-character tooltip.
    EXPECT_EQ(tray_tooltip(1).at(10), QChar(0x2014));
    // Nine brand characters, space, dash, space, ten digits, space and a word of thirteen letters
    // add up to 36.
    EXPECT_EQ(tray_tooltip(4294967295u).size(), 36);
}

// Each test gets a new icon and owner, so menu state and signal counts do not carry over.
class TrayIconTest : public ::testing::Test {
  protected:
    TrayIconTest() {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::blue);
        // The icon is created with owner_, the same object that find_tray_icon searches.
        tray_ = new TrayIcon(QIcon(pixmap), owner_);
    }
    QObject owner_;
    TrayIcon *tray_;
};

TEST_F(TrayIconTest, IsFoundByItsIdAndCarriesTheIcon) {
    EXPECT_EQ(find_tray_icon(owner_, QStringLiteral("main")), tray_);
    EXPECT_EQ(find_tray_icon(owner_, QStringLiteral("other")), nullptr);
    EXPECT_FALSE(tray_->icon().isNull());
    // The addresses are compared: the menu the tray shows must be the very one the other tests
    // inspect.
    EXPECT_EQ(tray_->contextMenu(), &tray_->menu());
}

TEST_F(TrayIconTest, MenuHasOpenThenQuit) {
    const auto actions = tray_->menu().actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("show"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Открыть"));
    // These object names are the ids that menu_event reports, so they must stay fixed even if the
    // visible texts change.
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("quit"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Выйти"));
    for (const auto *action : actions) {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
}

TEST_F(TrayIconTest, MenuItemsReportTheirIds) {
    QSignalSpy events(tray_, &TrayIcon::menu_event);
    // Triggering in reverse menu order shows that the id belongs to the action and not to the
    // order of clicks.
    tray_->menu().actions()[1]->trigger();
    tray_->menu().actions()[0]->trigger();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0][0].toString(), QStringLiteral("quit"));
    EXPECT_EQ(events[1][0].toString(), QStringLiteral("show"));
}

TEST_F(TrayIconTest, ADoubleOrAMiddleClickAsksForTheWindow) {
    QSignalSpy shows(tray_, &TrayIcon::show_requested);
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::Unknown}) {
        // Emitting the base class signal runs the same handlers as a real click would.
        emit tray_->activated(reason);
    }
    EXPECT_EQ(shows.size(), 0);
    // The Trigger above opened the menu, so it is closed before the other clicks are tried.
    tray_->menu().hide();
    emit tray_->activated(QSystemTrayIcon::DoubleClick);
    emit tray_->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(shows.size(), 2);
}

TEST_F(TrayIconTest, ALeftClickOpensTheMenu) {
    emit tray_->activated(QSystemTrayIcon::Trigger);
    // This runs straight after the emit, so the menu has to open without blocking the handler
    // until it is closed.
    EXPECT_TRUE(tray_->menu().isVisible());
    tray_->menu().hide();
}

} // namespace
} // namespace zev::lib
