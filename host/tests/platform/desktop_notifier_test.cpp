/*
 * Tests the desktop notifier against a fake notification daemon on the session bus. A test shows a
 * toast, the daemon records the Notify call and returns an id, and the notifier reports through
 * callbacks that update a shared ToastRecord. The daemon can then send signals naming that id, as
 * a click or a close would. Daemon, notifier and test share one thread, so nothing moves until
 * wait_until or settle runs the event loop. Only one daemon can hold the service name at a time,
 * so a test that replaces it must destroy the first one before creating the next.
 */
#include "platform/desktop_notifier.h"
#include "platform/linux/notification_text.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace zev::platform {
namespace {

// Keeps the arguments the tests can look at. The replaced id, the icon and the timeout are dropped
// in Notify.
struct NotifyCall {
    QString app_name;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// A notification daemon on its own connection to the suite's private session bus.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // The default set leaves out "body-markup", so a daemon built without arguments expects bodies
    // as plain text.
    explicit FakeNotificationDaemon(QStringList capabilities = {QStringLiteral("actions"),
                                                                QStringLiteral("body")})
        : capabilities_(std::move(capabilities)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-daemon")) {
        // The object is exported before the name is requested, so a client that finds the name
        // also finds the object.
        bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots);
        // This fails if another connection already owns the name. Calls would then go to that
        // owner and not to this object, so tests check registered() first.
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // Gives up the service name and the connection name, so that a later daemon in the same
    // process can take both.
    ~FakeNotificationDaemon() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-daemon"));
    }

    [[nodiscard]] bool registered() const { return registered_; }

    // Sends a signal as the daemon would. The arguments travel with the types they have here, so
    // ids must be passed as unsigned values such as 101u.
    void emit_signal(const QString &name, const QVariantList &arguments) {
        auto message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                  QStringLiteral("org.freedesktop.Notifications"), name);
        message.setArguments(arguments);
        bus_.send(message);
    }

    // Filled by Notify in order of arrival, so the entry at index 0 has id 101.
    std::vector<NotifyCall> calls;

  public slots:
    // The public slots are called over the bus by their C++ names, so renaming one removes it from
    // the interface.
    QStringList GetCapabilities() { return capabilities_; }

    // QtDBus treats the non-const references as output arguments, so the reply carries four
    // strings: the returned one, then vendor, version and spec.
    QString GetServerInformation(QString &vendor, QString &version, QString &spec) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

    // The parameter types form the D-Bus signature of the call. The unnamed ones must stay,
    // because a call with a different signature would not reach this slot.
    uint Notify(const QString &app_name, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int) {
        calls.push_back({app_name, summary, body, actions, hints});
        // The size is read after the push, so the first toast gets 101 and the second 102. Every
        // new daemon starts from 101 again, which the test with a replaced server depends on.
        return static_cast<uint>(100 + calls.size());
    }

  private:
    QStringList capabilities_;
    QDBusConnection bus_;
    bool registered_ = false;
};

// Runs the event loop until the predicate holds, or gives up after ten seconds and returns false.
// Sleeping would not work, because the daemon's slots and the notifier's callbacks run on this
// same thread. A predicate that already holds returns at once, without handling any events.
template <class Predicate> bool wait_until(Predicate predicate) {
    const QDeadlineTimer deadline(10'000);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What a toast's two callbacks saw.
struct ToastRecord {
    // Kept apart from error because an empty error means both "no answer yet" and "shown
    // successfully".
    bool answered = false;
    std::optional<QString> error;
    // A counter and not a flag, so that a click delivered twice would be noticed.
    int activations = 0;
};

// Both callbacks hold the record by shared pointer. The notifier belongs to the fixture and
// outlives the test body, so a callback it still keeps must not refer to a local that is gone.
void show(DesktopNotifier &notifier, const QString &title, const QString &body,
          const std::shared_ptr<ToastRecord> &record) {
    notifier.show_toast(
        title, body,
        [record](const std::optional<QString> &error) {
            record->answered = true;
            record->error = error;
        },
        [record] { ++record->activations; });
}

// Shows one toast and waits for the daemon's answer: everything the daemon sent before that answer
// (signals that must NOT have an effect) has been handled by then.
void settle(DesktopNotifier &notifier) {
    const auto record = std::make_shared<ToastRecord>();
    show(notifier, QStringLiteral("sync"), QString(), record);
    // An ASSERT in a helper leaves only the helper. The calling test carries on, though it is
    // already marked as failed.
    ASSERT_TRUE(wait_until([&] { return record->answered; }));
    // One more pass handles events that were queued while the answer was being processed.
    QCoreApplication::processEvents();
}

class DesktopNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // If this fails, the test body is skipped, so a run without a session bus reports the
        // reason and not a row of timeouts.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the suite under dbus-run-session";
    }

    // Created anew for each test, before any daemon exists, so the notifier must cope with a
    // service that appears later.
    std::unique_ptr<DesktopNotifier> notifier_ =
        create_desktop_notifier(QStringLiteral("ZEV"), QStringLiteral("ru.example.app"));
};

TEST_F(DesktopNotifierTest, ShowsPlainTextsAsTheAppWithItsDesktopEntryAndADefaultAction) {
    FakeNotificationDaemon daemon;
    ASSERT_TRUE(daemon.registered());
    const auto record = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("A&B <c>"), QStringLiteral("it's \"so\" <b>x</b>"), record);
    ASSERT_TRUE(wait_until([&] { return record->answered; }));
    EXPECT_EQ(record->error, std::nullopt);
    ASSERT_EQ(daemon.calls.size(), 1u);
    const auto &call = daemon.calls.front();
    EXPECT_EQ(call.app_name, QStringLiteral("ZEV"));
    EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("ru.example.app"));
    EXPECT_EQ(call.summary, QStringLiteral("A&B <c>"));
    // This daemon reads no markup, so the body goes out as typed.
    EXPECT_EQ(call.body, QStringLiteral("it's \"so\" <b>x</b>"));
    // The list alternates keys and labels, so a single action takes two entries. Only the key is
    // checked, since that is what ActionInvoked sends back.
    ASSERT_EQ(call.actions.size(), 2);
    EXPECT_EQ(call.actions[0], QStringLiteral("default"));
}

TEST_F(DesktopNotifierTest, EscapesTheBodyForADaemonThatReadsMarkup) {
    FakeNotificationDaemon daemon(
        {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(daemon.registered());
    const auto record = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("<i>t</i>"), QStringLiteral("<a href=\"javascript:x\">a</a> & b"),
         record);
    ASSERT_TRUE(wait_until([&] { return record->answered; }));
    ASSERT_EQ(daemon.calls.size(), 1u);
    EXPECT_EQ(daemon.calls.front().summary, QStringLiteral("<i>t</i>")); // the summary is never markup
    // The angle brackets and the ampersand are replaced, while the double quotes stay as typed,
    // unlike in the XML toast document.
    EXPECT_EQ(daemon.calls.front().body,
              QStringLiteral("&lt;a href=\"javascript:x\"&gt;a&lt;/a&gt; &amp; b"));
}

TEST_F(DesktopNotifierTest, EscapesForTheServerThatAnswersNowNotTheOneBefore) {
    const auto typed = QStringLiteral("<img src=\"x\"> & <b>b</b>");
    auto plain = std::make_unique<FakeNotificationDaemon>();
    ASSERT_TRUE(plain->registered());
    const auto first = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("first"), typed, first);
    ASSERT_TRUE(wait_until([&] { return first->answered; }));
    ASSERT_EQ(plain->calls.size(), 1u);
    // The first daemon has no markup support, so this toast goes out unescaped and gives the
    // notifier an answer that will soon be out of date.
    EXPECT_EQ(plain->calls.front().body, typed);
    // The name has to be free before the next daemon can register. The same notifier is used for
    // both, so capabilities remembered from this daemon would send the second body as live markup.
    plain.reset();

    // The desktop replaced its server with one that reads markup.
    FakeNotificationDaemon markup(
        {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(markup.registered());
    const auto second = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("second"), typed, second);
    ASSERT_TRUE(wait_until([&] { return second->answered; }));
    ASSERT_EQ(markup.calls.size(), 1u);
    EXPECT_EQ(markup.calls.front().body, QStringLiteral("&lt;img src=\"x\"&gt; &amp; &lt;b&gt;b&lt;/b&gt;"));
}

TEST_F(DesktopNotifierTest, AClickInAServerThatReplacedOursIsNotAClickOnOurToast) {
    auto before = std::make_unique<FakeNotificationDaemon>();
    const auto record = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("ours"), QString(), record);
    ASSERT_TRUE(wait_until([&] { return record->answered; }));
    before.reset();

    // The new server counts from the same first id; its 101 is somebody else's notification.
    FakeNotificationDaemon after;
    ASSERT_TRUE(after.registered());
    // Our toast was also 101, but at the daemon that is gone. The id alone would match, so the
    // notifier has to forget its toasts when the service changes owner.
    after.emit_signal(QStringLiteral("ActionInvoked"), {101u, QStringLiteral("default")});
    settle(*notifier_);
    EXPECT_EQ(record->activations, 0);
}

// No daemon is created here, so nothing owns the service name and the bus itself answers the call
// with an error.
TEST_F(DesktopNotifierTest, AnswersWithAnErrorWhenNoNotificationServiceTakesTheToast) {
    const auto record = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("nobody listens"), QString(), record);
    ASSERT_TRUE(wait_until([&] { return record->answered; }));
    ASSERT_TRUE(record->error.has_value());
    EXPECT_TRUE(record->error->contains(QStringLiteral("ServiceUnknown"))) << record->error->toStdString();

    // Starts as true so that the false expected below can only come from the callback.
    bool available = true;
    bool checked = false;
    notifier_->check_available([&](bool answer) {
        available = answer;
        checked = true;
    });
    ASSERT_TRUE(wait_until([&] { return checked; }));
    EXPECT_FALSE(available);
}

TEST_F(DesktopNotifierTest, IsAvailableWhileADaemonAnswers) {
    FakeNotificationDaemon daemon;
    // An empty optional means that no answer has come yet, which a plain bool could not tell apart
    // from false.
    std::optional<bool> available;
    notifier_->check_available([&](bool answer) { available = answer; });
    ASSERT_TRUE(wait_until([&] { return available.has_value(); }));
    EXPECT_TRUE(*available);
}

TEST_F(DesktopNotifierTest, TheDefaultActionOfAToastActivatesThatToastOnly) {
    FakeNotificationDaemon daemon;
    const auto one = std::make_shared<ToastRecord>();
    const auto two = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("one"), QString(), one);
    show(*notifier_, QStringLiteral("two"), QString(), two);
    ASSERT_TRUE(wait_until([&] { return one->answered && two->answered; }));
    // The second Notify call returns 100 + 2, given that toasts reach the daemon in the order they
    // were shown.
    const uint id_two = 102;

    // Another action, or an id that was never ours, does nothing.
    daemon.emit_signal(QStringLiteral("ActionInvoked"), {id_two, QStringLiteral("reply")});
    daemon.emit_signal(QStringLiteral("ActionInvoked"), {999u, QStringLiteral("default")});
    daemon.emit_signal(QStringLiteral("ActionInvoked"), {id_two, QStringLiteral("default")});
    // The signals arrive in the order sent, so once the last one has taken effect the two before
    // it have been handled too.
    ASSERT_TRUE(wait_until([&] { return two->activations == 1; }));
    // Leaves time for a surplus activation to arrive, so that the exact counts below mean
    // something.
    settle(*notifier_);
    EXPECT_EQ(one->activations, 0);
    EXPECT_EQ(two->activations, 1);
}

TEST_F(DesktopNotifierTest, AClosedToastNoLongerActivates) {
    FakeNotificationDaemon daemon;
    const auto record = std::make_shared<ToastRecord>();
    show(*notifier_, QStringLiteral("closing"), QString(), record);
    ASSERT_TRUE(wait_until([&] { return record->answered; }));

    // The close is sent before the click on the same id, so the notifier must already have dropped
    // the toast when the click arrives.
    daemon.emit_signal(QStringLiteral("NotificationClosed"), {101u, 2u});
    daemon.emit_signal(QStringLiteral("ActionInvoked"), {101u, QStringLiteral("default")});
    settle(*notifier_);
    EXPECT_EQ(record->activations, 0);
}

// Calls the text function directly, so it needs neither the fixture nor a bus.
TEST(NotificationBodyText, IsEscapedOnlyForServersThatReadMarkup) {
    const auto typed = QStringLiteral("<b>bold</b> & <img src=\"file:///x\"> &amp;");
    EXPECT_EQ(notification_body_text(typed, false), typed);
    // An entity typed by the user is escaped again, "&amp;" becoming "&amp;amp;", so that the
    // server displays exactly what was typed.
    EXPECT_EQ(notification_body_text(typed, true),
              QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=\"file:///x\"&gt; &amp;amp;"));
}

} // namespace
} // namespace zev::platform

#include "desktop_notifier_test.moc"
