/*
 * Tests the path from a command name with JSON arguments to a typed command, and the effect of the
 * unread count on the tray icon. Parsing has three outcomes: no result for an unknown name, a
 * result with a command, or a result with an argument error. The tray tests then call
 * set_tray_unread directly with an owner object, through which the icon has to be found.
 */
#include "lib/host_commands.h"
#include "lib/tray_icon.h"

#include <QJsonDocument>
#include <QPixmap>
#include <gtest/gtest.h>

namespace zev::lib {
namespace {

// Text that is not a JSON object becomes an empty object, which the parser sees as missing keys.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(ParseHostCommand, MatchesTheFourNamesExactly) {
    // Only the presence of a result is tested here, and that says the name is known. Whether the
    // arguments were good is a separate question, covered by the next test.
    EXPECT_TRUE(parse_host_command(QStringLiteral("focus_main_window"), {}));
    EXPECT_TRUE(parse_host_command(QStringLiteral("open_os_notification_settings"), {}));
    EXPECT_TRUE(parse_host_command(QStringLiteral("set_tray_unread"), parse(R"({"count": 1})")));
    EXPECT_TRUE(parse_host_command(QStringLiteral("show_windows_toast_and_handle_activation"),
                                   parse(R"({"title": "t", "body": "b"})")));
    // Other letter case, stray spaces, and shortened or extended names must not match. The
    // arguments would suit set_tray_unread, so only the name can be the cause of a refusal.
    for (const auto *name : {"Set_tray_unread", "SET_TRAY_UNREAD", "set_tray_unread ", " set_tray_unread",
                             "set_tray", "set_tray_unread_x", "plugin:os|platform", ""}) {
        EXPECT_FALSE(parse_host_command(QString::fromLatin1(name), parse(R"({"count": 1})"))) << name;
    }
}

TEST(ParseHostCommand, RejectsBadArgumentsNamingTheKey) {
    const struct {
        const char *command;
        const char *args;
        const char *bad_key; // nullptr: accepted
    } cases[] = {
        {"set_tray_unread", R"({"count": 7, "other": "x"})", nullptr},
        {"set_tray_unread", R"({"count": -1})", "count"},
        {"set_tray_unread", R"({"count": 2.5})", "count"},
        {"set_tray_unread", R"({"count": 4294967296})", "count"},
        {"set_tray_unread", R"({"count": "3"})", "count"},
        {"set_tray_unread", R"({"count": null})", "count"},
        {"set_tray_unread", R"({})", "count"},
        {"show_windows_toast_and_handle_activation", R"({"title": "t", "body": ""})", nullptr},
        {"show_windows_toast_and_handle_activation", R"({"title": "t"})", "body"},
        {"show_windows_toast_and_handle_activation", R"({"title": 5, "body": "b"})", "title"},
        // Keys are read in order: a bad title is reported before a missing body.
        {"show_windows_toast_and_handle_activation", R"({"title": null})", "title"},
        {"focus_main_window", R"({"anything": 1})", nullptr},
    };
    for (const auto &c : cases) {
        const auto parsed = parse_host_command(QString::fromLatin1(c.command), parse(c.args));
        // Bad arguments to a known command still give a result. No result at all would mean that
        // the name was not recognised.
        ASSERT_TRUE(parsed) << c.command;
        if (!c.bad_key) {
            EXPECT_TRUE(parsed->command.has_value()) << c.args;
            EXPECT_TRUE(parsed->argument_error.isEmpty()) << c.args;
            // Accepted rows end here, as the checks below apply to errors only.
            continue;
        }
        EXPECT_FALSE(parsed->command.has_value()) << c.args;
        EXPECT_TRUE(parsed->argument_error.contains(QString::fromLatin1(c.command))) << c.args;
        // The key is expected in backticks, for example `count`, so a key name that merely occurs
        // inside another word does not satisfy the check.
        EXPECT_TRUE(parsed->argument_error.contains(QStringLiteral("`%1`").arg(QLatin1String(c.bad_key))))
            << c.args << " -> " << parsed->argument_error.toStdString();
    }
}

TEST(ParseHostCommand, TellsAMissingKeyFromAWrongType) {
    // A missing key and a wrong type leave the command equally empty, so only the message wording
    // tells the caller which one happened.
    const auto missing = parse_host_command(QStringLiteral("set_tray_unread"), parse(R"({})"));
    EXPECT_TRUE(missing->argument_error.endsWith(QStringLiteral("missing")))
        << missing->argument_error.toStdString();
    const auto wrong = parse_host_command(QStringLiteral("set_tray_unread"), parse(R"({"count": "1"})"));
    EXPECT_TRUE(wrong->argument_error.contains(QStringLiteral("unsigned 32-bit integer")))
        << wrong->argument_error.toStdString();
}

TEST(ParseHostCommand, CarriesTheArgumentValues) {
    const auto unread =
        parse_host_command(QStringLiteral("set_tray_unread"), parse(R"({"count": 4294967295})"));
    // std::get throws if the variant holds another command, so this checks the kind as well as the
    // value. The count is the largest 32-bit one, which a signed int could not carry.
    EXPECT_EQ(std::get<SetTrayUnread>(*unread->command).count, 4294967295u);

    const auto toast = parse_host_command(QStringLiteral("show_windows_toast_and_handle_activation"),
                                          parse(R"({"title": "A & B", "body": "<c>"})"));
    // The texts arrive as typed. Parsing does no XML escaping, which belongs to building the toast
    // document.
    EXPECT_EQ(std::get<ShowWindowsToast>(*toast->command).title, QStringLiteral("A & B"));
    EXPECT_EQ(std::get<ShowWindowsToast>(*toast->command).body, QStringLiteral("<c>"));
}

TEST(SetTrayUnread, WritesTheTooltipOfTheIconMain) {
    QObject owner;
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content until it is filled.
    pixmap.fill(Qt::red);
    auto *tray = new TrayIcon(QIcon(pixmap), owner);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Тарн//Зев"));

    // The function receives the owner, not the icon, so the tooltip changes only if the icon is
    // found through the owner.
    set_tray_unread(owner, 120);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Тарн//Зев — 120 непрочитанных"));
    // Zero removes the whole suffix instead of showing a count of 0.
    set_tray_unread(owner, 0);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Тарн//Зев"));
}

TEST(SetTrayUnread, WithoutATrayIconDoesNothing) {
    QObject owner;
    QObject other(&owner);
    // The child bears the name the tray icon is looked up by but is a plain QObject, so the lookup
    // has to check the type as well as the name.
    other.setObjectName(QStringLiteral("main"));
    set_tray_unread(owner, 5); // must neither crash nor touch the unrelated child
    EXPECT_EQ(other.objectName(), QStringLiteral("main"));
}

} // namespace
} // namespace zev::lib
