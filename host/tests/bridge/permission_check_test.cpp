/*
 * Runs the permission check against the list that build_permission_list returns, so a changed
 * grant shows up as a failing row. One table varies window, page and command with empty arguments;
 * the other stays in the main window on the local page and varies the arguments. Both end in
 * check_call, where an empty optional lets the call through and a string is the refusal. The
 * single tests look at grant lookup and label patterns directly and pin that permission comes
 * before arguments.
 */
#include "context/permission_list.h"
#include "framework/bridge/permission_args.h"
#include "framework/bridge/permission_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zev::framework;

namespace {

// Built on the first call and then shared, so the tests and every table row read the same list.
// The reference stays valid until the program ends.
const zev::context::PermissionList &list() {
    static const auto compiled = zev::context::build_permission_list();
    return compiled;
}

// The label and page that the granted rows need. Tests for another window keep this url and
// replace just the label, so the window alone explains the refusal.
CallOrigin main_page() {
    return {QStringLiteral("main"), QUrl(QStringLiteral("zev://desktop.localhost/index.html"))};
}

// Text that doesn't parse, or whose top level isn't an object, becomes an empty object without any
// error. A typo in a row therefore behaves like `{}` and can make a "missing key" row pass for the
// wrong reason.
QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

struct CallCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and hold just
    // letters, digits and underscores.
    const char *name;
    const char *window;
    const char *url;
    const char *command;
    // Outcome of the whole check with no arguments. A row can expect true only for a command that
    // needs none: one with a required key would be refused for that key even when its grant
    // matches.
    bool allowed;
};

} // namespace

class PermissionCheckTable : public ::testing::TestWithParam<CallCase> {};

TEST_P(PermissionCheckTable, AllowsOnlyListedCallsFromTheMainWindowOnTheLocalOrigin) {
    const auto &c = GetParam();
    const CallOrigin origin{QString::fromLatin1(c.window), QUrl(QString::fromLatin1(c.url))};
    const auto refusal = check_call(list(), origin, QString::fromLatin1(c.command), {});
    EXPECT_EQ(!refusal.has_value(), c.allowed) << (refusal ? refusal->toStdString() : std::string("allowed"));
    if (refusal) {
        // The dereference is guarded by the branch, since an allowed call has no text to look at.
        EXPECT_TRUE(refusal->contains(QString::fromLatin1(c.command))) << "the refusal names the command";
    }
}

// Most refusals are near misses of an allowed row. `plugin:process|restart` passes from main on
// the local page, and the same key is refused with a trailing space, with a capital P, from window
// settings, over https, on a longer host name and on port 8080. Path and query don't count:
// updater_check passes with `/a/b?x=1`.
INSTANTIATE_TEST_SUITE_P(
    Calls, PermissionCheckTable,
    ::testing::Values(
        CallCase{"restart", "main", "zev://desktop.localhost/index.html", "plugin:process|restart", true},
        CallCase{"process_exit", "main", "zev://desktop.localhost/index.html", "plugin:process|exit", false},
        CallCase{"set_title", "main", "zev://desktop.localhost/index.html", "plugin:window|set_title", false},
        CallCase{"set_overlay_icon", "main", "zev://desktop.localhost/", "plugin:window|set_overlay_icon",
                 true},
        CallCase{"window_show", "main", "zev://desktop.localhost/", "plugin:window|show", false},
        CallCase{"fs_remove", "main", "zev://desktop.localhost/", "plugin:fs|remove", false},
        CallCase{"fs_write_text", "main", "zev://desktop.localhost/", "plugin:fs|write_text_file", false},
        CallCase{"fs_scope_entry", "main", "zev://desktop.localhost/", "plugin:fs|scope-app-index", true},
        CallCase{"notification", "main", "zev://desktop.localhost/",
                 "plugin:notification|is_permission_granted", true},
        CallCase{"updater_check", "main", "zev://desktop.localhost/a/b?x=1", "plugin:updater|check", true},
        CallCase{"key_is_whole_string", "main", "zev://desktop.localhost/", "plugin:process|restart ", false},
        CallCase{"key_case", "main", "zev://desktop.localhost/", "plugin:Process|restart", false},
        CallCase{"other_window", "settings", "zev://desktop.localhost/", "plugin:process|restart", false},
        CallCase{"window_prefix", "main2", "zev://desktop.localhost/", "plugin:window|minimize", false},
        CallCase{"remote_page", "main", "https://desktop.localhost/", "plugin:process|restart", false},
        CallCase{"lookalike_host", "main", "zev://desktop.localhost.evil.example/", "plugin:process|restart",
                 false},
        CallCase{"other_port", "main", "zev://desktop.localhost:8080/", "plugin:process|restart", false},
        CallCase{"dev_server", "main", "http://localhost:5173/", "plugin:window|minimize", false},
        // The host's own commands have no grants; the bridge's dispatcher answers them first, and
        // the guard leaves any name that is not a service command to the unknown-command rejection.
        CallCase{"host_command", "main", "zev://desktop.localhost/", "set_tray_unread", true},
        CallCase{"host_command_focus", "main", "zev://desktop.localhost/", "focus_main_window", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PermissionCheck, MatchingGrantGivesTheHttpScope) {
    const auto *grant = matching_grant(list(), main_page(), QStringLiteral("plugin:http|fetch_send"));
    ASSERT_NE(grant, nullptr);
    // The number to pass to command_scope for this command's URL patterns; fetch_send has its own
    // id, apart from the one for fetch.
    EXPECT_EQ(grant->scope_id, 3u);
    EXPECT_EQ(matching_grant(list(), {QStringLiteral("other"), main_page().url},
                             QStringLiteral("plugin:http|fetch")),
              nullptr);
}

TEST(PermissionCheck, WindowLabelPatterns) {
    // Without a star the whole label must be equal, so `main` doesn't cover `main-2`. A star at
    // the end accepts any rest. The dot in `m.in` is an ordinary character; read as a regular
    // expression it would match `main`.
    EXPECT_TRUE(window_label_matches(QStringLiteral("main"), QStringLiteral("main")));
    EXPECT_FALSE(window_label_matches(QStringLiteral("main"), QStringLiteral("main-2")));
    EXPECT_TRUE(window_label_matches(QStringLiteral("main*"), QStringLiteral("main-2")));
    EXPECT_TRUE(window_label_matches(QStringLiteral("*"), QStringLiteral("anything")));
    EXPECT_FALSE(window_label_matches(QStringLiteral("m.in"), QStringLiteral("main")));
}

struct ArgCase {
    const char *name;
    // Has to be a command granted to the main window. Otherwise the permission refuses it first
    // and the row says nothing about its arguments.
    const char *command;
    const char *args;
    const char *bad_key; // nullptr: valid
};

class ArgumentTable : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentTable, ErrorsNameTheCommandAndTheKey) {
    const auto &c = GetParam();
    const auto command = QString::fromLatin1(c.command);
    const auto error = check_call(list(), main_page(), command, json(c.args));
    if (c.bad_key == nullptr) {
        // The streamed message is evaluated only when the expectation fails, and then error holds
        // a text, so the empty optional isn't dereferenced on success.
        EXPECT_FALSE(error.has_value()) << error->toStdString();
        return;
    }
    // Stops the test here when there is no error, because the following lines dereference it.
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(command)) << error->toStdString();
    // The backticks matter: in open_url_missing the key `url` is also part of the command name, so
    // a search for the bare word would succeed on any message that names the command.
    EXPECT_TRUE(error->contains(QStringLiteral("`%1`").arg(QLatin1String(c.bad_key))))
        << error->toStdString();
}

// Rows for a valid type with an unusable value sit beside those for a wrong type. 1e300 is a
// proper JSON number but no possible rid, and for the overlay 1.5 and -1 are refused while null
// and a missing value both pass. In `a=bc` each character belongs to Base64, but padding may stand
// only at the end. Headers must be a list of pairs, so three strings in one entry fail.
INSTANTIATE_TEST_SUITE_P(
    Args, ArgumentTable,
    ::testing::Values(
        ArgCase{"write_ok", "plugin:fs|write_file", R"({"path":"/home/u/a.txt","data":"aGk="})", nullptr},
        ArgCase{"write_no_path", "plugin:fs|write_file", R"({"data":"aGk="})", "path"},
        ArgCase{"write_path_number", "plugin:fs|write_file", R"({"path":5,"data":"aGk="})", "path"},
        ArgCase{"write_empty_path", "plugin:fs|write_file", R"({"path":"","data":""})", "path"},
        ArgCase{"write_bad_base64", "plugin:fs|write_file", R"({"path":"/a","data":"a*=="})", "data"},
        ArgCase{"write_inner_padding", "plugin:fs|write_file", R"({"path":"/a","data":"a=bc"})", "data"},
        ArgCase{"write_bytes_as_array", "plugin:fs|write_file", R"({"path":"/a","data":[1,2]})", "data"},
        ArgCase{"overlay_clear", "plugin:window|set_overlay_icon", R"({"value":null})", nullptr},
        ArgCase{"overlay_none", "plugin:window|set_overlay_icon", R"({})", nullptr},
        ArgCase{"overlay_fraction", "plugin:window|set_overlay_icon", R"({"value":1.5})", "value"},
        ArgCase{"overlay_negative", "plugin:window|set_overlay_icon", R"({"value":-1})", "value"},
        ArgCase{"overlay_text", "plugin:window|set_overlay_icon", R"({"value":"1"})", "value"},
        ArgCase{"close_rid_missing", "plugin:resources|close", R"({})", "rid"},
        ArgCase{"close_rid_huge", "plugin:resources|close", R"({"rid":1e300})", "rid"},
        ArgCase{
            "fetch_ok", "plugin:http|fetch",
            R"({"url":"http://127.0.0.1/x","method":"PUT","headers":[["Content-Type","a/b"]],"body":"AAEC"})",
            nullptr},
        ArgCase{"fetch_headers_object", "plugin:http|fetch", R"({"url":"http://a/","headers":{"a":"b"}})",
                "headers"},
        ArgCase{"fetch_header_triple", "plugin:http|fetch",
                R"({"url":"http://a/","headers":[["a","b","c"]]})", "headers"},
        ArgCase{"notify_ok", "plugin:notification|notify", R"({"title":"@anna","body":"Новое сообщение"})",
                nullptr},
        ArgCase{"notify_no_title", "plugin:notification|notify", R"({"body":"x"})", "title"},
        ArgCase{"open_url_ok", "plugin:opener|open_url", R"({"url":"https://a.example/"})", nullptr},
        ArgCase{"open_url_missing", "plugin:opener|open_url", R"({})", "url"},
        ArgCase{"install_channel_bad", "plugin:updater|download_and_install", R"({"rid":1,"channel":"a b"})",
                "channel"},
        ArgCase{"save_title_number", "plugin:dialog|save", R"({"title":1})", "title"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PermissionCheck, ArgumentsAreCheckedOnlyAfterThePermission) {
    // A refused command never reaches its argument check, so its refusal is the permission's.
    const auto error = check_call(list(), {QStringLiteral("other"), main_page().url},
                                  QStringLiteral("plugin:fs|write_file"), json("{}"));
    ASSERT_TRUE(error.has_value());
    // `{}` has no path either, so from the main window it would be refused as well. The key's
    // absence from the text shows which of the two checks answered.
    EXPECT_FALSE(error->contains(QStringLiteral("`path`")));
}
