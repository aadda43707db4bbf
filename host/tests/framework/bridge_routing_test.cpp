#include "framework/app.h"
#include "framework/app_window.h"
#include "framework/bridge/argument_depth.h"
#include "framework/bridge/host_bridge.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace zev::framework;

// Spelled out, so a change of the limit shows up here on purpose.
constexpr int kDepthLimitForTest = 64;
// A difference stops the build. The error text and the script line checked further down also spell
// out 64 and have to follow a new limit.
static_assert(kDepthLimitForTest == kMaxArgumentDepth);

// Stands for a real service and answers at once, before handle returns, which Fixture::call relies
// on.
class RecordingService final : public Service {
  public:
    explicit RecordingService(QString name) : Service(std::move(name)) {}
    void handle(App &, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override {
        // Holds the name without prefix and service: `plugin:opener|open_url` arrives as
        // `open_url`.
        calls.push_back(command);
        last_origin = origin;
        // Sends the `echo` argument back, so a test can see that arguments went in and the value
        // came out. Without that key the value is undefined, but the empty error still makes it a
        // success.
        reply({.value = args.value(QStringLiteral("echo")), .error = {}});
    }
    std::vector<QString> calls;
    CallOrigin last_origin;
};

class FakeApp final : public App {
  public:
    // Routing has no need of the window or the notifier, so a call that reaches for either ends
    // the test program at once.
    AppWindow &main_window() override { std::abort(); }
    const zev::context::AppContext &context() const override { return context_; }
    zev::platform::DesktopNotifier &desktop_notifier() override { std::abort(); }
    void exit(int) override {}
    void emit_event(const QString &, const QJsonValue &) override {}
    // Null for an unknown name, which the router has to turn into a "not found" answer.
    Service *service(const QString &name) const override {
        const auto it = services.find(name);
        return it == services.end() ? nullptr : it->second;
    }
    // Plain pointers without ownership; whoever registers a service must keep it alive as long as
    // the app is used.
    std::map<QString, Service *> services;

  private:
    zev::context::AppContext context_;
};

class DenyingGuard final : public CallGuard {
  public:
    // Receives the full command name. A name containing `denied` is refused with a text, and an
    // empty optional lets the call go on.
    std::optional<QString> check(const CallOrigin &, const QString &command,
                                 const QJsonObject &) const override {
        checked.push_back(command);
        if (command.contains(QLatin1String("denied"))) {
            return QStringLiteral("%1 not allowed").arg(command);
        }
        return std::nullopt;
    }
    // Mutable because check is const but still has to log.
    mutable std::vector<QString> checked;
};

// Holds pointers to itself: the dispatcher captures `this` and the app's map points at opener. A
// copied or moved Fixture would still refer to the old one, so each test creates it in place.
struct Fixture {
    FakeApp app;
    RecordingService opener{QStringLiteral("opener")};
    DenyingGuard guard;
    std::vector<QString> dispatched;
    CommandDispatcher dispatcher = [this](App &, const QString &command, const QJsonObject &,
                                          const Service::Reply &reply) {
        // Logged before the decision, so commands the dispatcher declines appear too. Returning
        // true means it has answered; false passes the call on and must come without a reply.
        dispatched.push_back(command);
        if (command == QLatin1String("focus_main_window")) {
            reply(CommandResult{});
            return true;
        }
        return false;
    };
    CallOrigin origin{QStringLiteral("main"), QUrl(QStringLiteral("zev://desktop.localhost/index.html"))};

    Fixture() { app.services[opener.name()] = &opener; }

    CommandResult call(const QString &command, const QJsonValue &args = QJsonObject{}) {
        std::optional<CommandResult> answer;
        int replies = 0;
        // The callback writes to local variables by reference, so the reply has to come before
        // route_call returns.
        route_call(app, origin, dispatcher, guard, command, args, [&](CommandResult result) {
            ++replies;
            answer = std::move(result);
        });
        // Catches a lost answer as well as a double one. With no reply, the error value below also
        // makes ok() false for the caller.
        EXPECT_EQ(replies, 1) << command.toStdString();
        return answer.value_or(CommandResult{.value = {}, .error = QStringLiteral("no reply")});
    }
};

TEST(BridgeRouting, HostCommandsGoToTheDispatcherWithoutTheGuard) {
    Fixture f;
    const auto result = f.call(QStringLiteral("focus_main_window"));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(f.dispatched, std::vector<QString>{QStringLiteral("focus_main_window")});
    // Nothing logged here proves that the dispatcher's answer ended the call before the guard was
    // asked.
    EXPECT_TRUE(f.guard.checked.empty());
    EXPECT_TRUE(f.opener.calls.empty());
}

TEST(BridgeRouting, ServiceCommandsPassTheGuardThenReachTheService) {
    Fixture f;
    const auto result = f.call(QStringLiteral("plugin:opener|open_url"),
                               QJsonObject{{QStringLiteral("echo"), QStringLiteral("done")}});
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.value.toString(), QStringLiteral("done"));
    EXPECT_EQ(f.opener.calls, std::vector<QString>{QStringLiteral("open_url")});
    EXPECT_EQ(f.opener.last_origin.window_label, QStringLiteral("main"));
    EXPECT_EQ(f.guard.checked, std::vector<QString>{QStringLiteral("plugin:opener|open_url")});
    // The dispatcher saw it first and declined.
    EXPECT_EQ(f.dispatched, std::vector<QString>{QStringLiteral("plugin:opener|open_url")});
}

TEST(BridgeRouting, RefusalsAndUnknownNamesNeverReachAService) {
    Fixture f;
    struct Case {
        QString command;
        QJsonValue args;
        const char *error_part;
    };
    // The name rows break the form in different places: an unknown service, an empty service name,
    // no bar, no prefix. In the last two rows the name is good and the guard would agree, but text
    // or an array can't serve as named arguments.
    const Case cases[] = {
        {QStringLiteral("plugin:opener|denied_command"), QJsonObject{}, "not allowed"},
        {QStringLiteral("plugin:nothing|open_url"), QJsonObject{}, "not found"},
        {QStringLiteral("plugin:|open_url"), QJsonObject{}, "not found"},
        {QStringLiteral("plugin:opener"), QJsonObject{}, "not found"},
        {QStringLiteral("opener|open_url"), QJsonObject{}, "not found"},
        {QStringLiteral("set_tray_unread_typo"), QJsonObject{}, "not found"},
        {QStringLiteral("plugin:opener|open_url"), QJsonValue(QStringLiteral("text")), "expected an object"},
        {QStringLiteral("plugin:opener|open_url"), QJsonArray{1}, "expected an object"},
    };
    for (const auto &c : cases) {
        const auto result = f.call(c.command, c.args);
        EXPECT_FALSE(result.ok()) << c.command.toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error_part)))
            << c.command.toStdString() << ": " << result.error.toStdString();
    }
    // One Fixture serves all rows, so a single check after the loop covers every one of them.
    EXPECT_TRUE(f.opener.calls.empty());
}

TEST(BridgeRouting, MissingArgumentsCountAsAnEmptyObject) {
    Fixture f;
    EXPECT_TRUE(f.call(QStringLiteral("plugin:opener|open_url"), QJsonValue()).ok());
    EXPECT_TRUE(f.call(QStringLiteral("plugin:opener|open_url"), QJsonValue(QJsonValue::Undefined)).ok());
}

// Arguments nested `levels` deep: {"a": {"a": ... }} or [[...]] with a value at the bottom.
QJsonValue nested(int levels, bool arrays) {
    QJsonValue value = QStringLiteral("bottom");
    for (int i = 0; i < levels; ++i) {
        // Builds from the inside out. The outermost level is an object even for arrays, because
        // arguments must be an object. With levels = 3 and arrays the steps are ["bottom"],
        // [["bottom"]] and {"a": [["bottom"]]}.
        value = arrays && i + 1 < levels ? QJsonValue(QJsonArray{value})
                                         : QJsonValue(QJsonObject{{QStringLiteral("a"), value}});
    }
    return value;
}

TEST(BridgeRouting, RefusesArgumentsNestedTooDeepBeforeAnythingRuns) {
    // 64 levels pass and 65 are refused, for objects and arrays alike; the larger counts show that
    // far deeper input still gets an ordinary answer.
    const struct {
        int levels;
        bool arrays;
        bool refused;
    } cases[] = {{1, false, false},
                 {kDepthLimitForTest, false, false},
                 {kDepthLimitForTest, true, false},
                 {kDepthLimitForTest + 1, false, true},
                 {kDepthLimitForTest + 1, true, true},
                 {1023, true, true},
                 {5000, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.levels);
        // Both routes are tried, since the limit has to hold for the host's own commands too.
        for (const auto *command : {"focus_main_window", "plugin:opener|open_url"}) {
            // New for each call, so the empty logs below speak for this call alone.
            Fixture f;
            const auto result = f.call(QString::fromLatin1(command), nested(c.levels, c.arrays));
            EXPECT_EQ(result.ok(), !c.refused) << command << ": " << result.error.toStdString();
            if (c.refused) {
                EXPECT_TRUE(result.error.contains(QStringLiteral("nested deeper than 64 levels")))
                    << result.error.toStdString();
                EXPECT_TRUE(f.dispatched.empty());
                EXPECT_TRUE(f.guard.checked.empty());
                EXPECT_TRUE(f.opener.calls.empty());
            }
        }
    }
}

TEST(ArgumentDepth, CountsObjectsAndArraysButNotScalars) {
    EXPECT_FALSE(nested_deeper_than(QJsonValue(QStringLiteral("text")), 0));
    // Even an empty object is one level, so it exceeds a limit of 0, while plain text has no level
    // at all.
    EXPECT_TRUE(nested_deeper_than(QJsonObject{}, 0));
    EXPECT_FALSE(nested_deeper_than(QJsonObject{}, 1));
    // The object and its list make 2 levels; the numbers and text inside add none. In the next
    // check the empty inner array is the third level.
    EXPECT_FALSE(
        nested_deeper_than(QJsonObject{{QStringLiteral("list"), QJsonArray{1, 2, QStringLiteral("x")}}}, 2));
    EXPECT_TRUE(nested_deeper_than(QJsonObject{{QStringLiteral("list"), QJsonArray{1, QJsonArray{}}}}, 2));
}

TEST(BridgeScript, DefinesTheHostObjectOnlyForTheLocalOrigin) {
    const auto script = bridge_script();
    EXPECT_TRUE(script.contains(QLatin1String("window.location.origin !== 'zev://desktop.localhost'")));
    EXPECT_TRUE(script.contains(QLatin1String("'__ZEV_HOST__'")));
    // qwebchannel.js came from Qt's resources and stays inside the bridge's scope.
    EXPECT_TRUE(script.contains(QLatin1String("QWebChannel = function")));
    // The page's script carries its own copy of the limit, which must equal the host's.
    EXPECT_TRUE(script.contains(QLatin1String("var MAX_DEPTH = 64;")));
}

TEST(BridgeScript, ValuesCrossTheChannelAsJsonText) {
    // The value becomes the one element of an array, so null or plain text also crosses as a
    // complete JSON document.
    EXPECT_EQ(wrap_json(QJsonValue()), QStringLiteral("[null]"));
    EXPECT_EQ(wrap_json(QStringLiteral("done")), QStringLiteral("[\"done\"]"));
    EXPECT_EQ(wrap_json(QJsonObject{{QStringLiteral("n"), 3}}), QStringLiteral("[{\"n\":3}]"));
}

TEST(LocalFetchScript, OnlyTakesOverRequestsToTheLocalOrigin) {
    const auto script = local_fetch_script();
    EXPECT_TRUE(script.contains(QLatin1String("var origin = 'zev://desktop.localhost';")));
    // Pins that a request to another origin goes to the browser's own fetch with both arguments
    // unchanged. This compares text and doesn't run the script, so rewording that line breaks the
    // test.
    EXPECT_TRUE(script.contains(QLatin1String("!== origin) return nativeFetch(input, init);")));
}

} // namespace
