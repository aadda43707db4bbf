/*
 * Drives the toast runtime against a fake notification daemon that owns the real service name on
 * the session bus. A toast is built from XML, shown through the notifier and recorded by the
 * daemon as a Notify call; the daemon then sends signals back to activate or close it. Both ends
 * run on one thread, so nothing moves unless a test pumps the event loop through wait_until() or
 * settle(). Tests refer to toasts by the ids the daemon hands out, which follow from the order of
 * the show() calls.
 */
#include "platform/linux/notification_text.h"
#include "platform/toast_runtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <QVariantMap>
#include <atomic>
#include <gtest/gtest.h>

namespace zev::platform {
namespace {

// The Notify arguments that the tests compare; the daemon drops the others.
struct NotifyCall {
    QString app_name;
    QString summary;
    QString body;
    QStringList actions;
};

// A notification daemon on its own connection to the suite's private session bus.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    FakeNotificationDaemon()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-daemon")) {
        // The object is exported before the name is claimed, so a caller that finds the service
        // also finds its object.
        bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots);
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // The named connection outlives this object, so the service name and the path are given back
    // by hand; the next test's daemon claims both again.
    ~FakeNotificationDaemon() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    [[nodiscard]] bool registered() const { return registered_; }

    void emit_signal(const QString &name, const QVariantList &arguments) {
        auto message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                  QStringLiteral("org.freedesktop.Notifications"), name);
        message.setArguments(arguments);
        bus_.send(message);
    }

    std::vector<NotifyCall> calls;

  public slots:
    // "body-markup" is not listed, so this daemon presents itself as one that takes the body as
    // plain text.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

    // Ids count up from 101, because the call is stored before the size is read: the first toast
    // gets 101, the second 102. Tests write these numbers out, so a change here breaks them.
    uint Notify(const QString &app_name, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int) {
        calls.push_back({app_name, summary, body, actions});
        return static_cast<uint>(100 + calls.size());
    }

  private:
    QDBusConnection bus_;
    bool registered_ = false;
};

// Tests the predicate before pumping events, so a condition that already holds returns at once.
// Gives up with false after ten seconds.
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

// Lets queued D-Bus traffic (signals that must NOT have an effect) arrive: a round trip to the
// daemon is answered only after everything sent before it.
void settle(FakeNotificationDaemon &daemon, ToastNotifier &notifier) {
    // The sync toast is recorded like any other: it adds an entry to calls and uses up an id.
    // Comparing with the earlier count lets settle() run at any point of a test.
    const auto before = daemon.calls.size();
    XmlDocument document;
    ASSERT_EQ(
        document.load_xml(QStringLiteral(
            R"(<toast><visual><binding template="ToastGeneric"><text id="1">sync</text></binding></visual></toast>)")),
        std::nullopt);
    QString error;
    ASSERT_EQ(notifier.show(ToastNotification::create(document, &error)), std::nullopt);
    ASSERT_TRUE(wait_until([&] { return daemon.calls.size() > before; }));
    // The wait ends as soon as the daemon has recorded the call; this round handles events still
    // queued at that moment.
    QCoreApplication::processEvents();
}

// Title and body are pasted in as XML source, so callers must escape them: "A&amp;B" is shown as
// "A&B". The two-argument arg() fills both places in one pass, so a "%2" inside the title stays as
// it is.
std::shared_ptr<ToastNotification> make_toast(const QString &title, const QString &body) {
    XmlDocument document;
    const auto text =
        QStringLiteral(R"(<toast launch="quen-focus"><visual><binding template="ToastGeneric">)"
                       R"(<text id="1">%1</text><text id="2">%2</text></binding></visual></toast>)")
            .arg(title, body);
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(document.load_xml(text), std::nullopt);
    QString error;
    auto toast = ToastNotification::create(document, &error);
    EXPECT_TRUE(toast) << error.toStdString();
    return toast;
}

class ToastRuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the suite under dbus-run-session";
        // The daemon has to own the service name before the notifier is created below. As the
        // earlier member it is also destroyed after the notifier.
        ASSERT_TRUE(daemon_.registered());
        QString error;
        notifier_ = create_toast_notifier_with_id(QStringLiteral("ru.example.app"), &error);
        ASSERT_TRUE(notifier_) << error.toStdString();
    }

    FakeNotificationDaemon daemon_;
    std::unique_ptr<ToastNotifier> notifier_;
};

TEST_F(ToastRuntimeTest, ShowsBothTextsWithADefaultActionUnderTheIdentifier) {
    ASSERT_EQ(notifier_->show(make_toast(QStringLiteral("A&amp;B &lt;c&gt;"), QStringLiteral("it's \"so\""))),
              std::nullopt);
    ASSERT_TRUE(wait_until([&] { return daemon_.calls.size() == 1; }));
    const auto &call = daemon_.calls.front();
    EXPECT_EQ(call.app_name, QStringLiteral("ru.example.app"));
    EXPECT_EQ(call.summary, QStringLiteral("A&B <c>"));
    EXPECT_EQ(call.body, QStringLiteral("it's \"so\""));
    // Actions are a flat list of key and label pairs, so two strings make one action; the label is
    // left unchecked.
    ASSERT_EQ(call.actions.size(), 2);
    EXPECT_EQ(call.actions[0], QStringLiteral("default"));
}

TEST_F(ToastRuntimeTest, TheDefaultActionOfThatToastActivatesIt) {
    std::atomic<int> first = 0;
    std::atomic<int> second = 0;
    auto toast_one = make_toast(QStringLiteral("one"), QString());
    auto toast_two = make_toast(QStringLiteral("two"), QString());
    toast_one->add_activated([&] { ++first; });
    toast_two->add_activated([&] { ++second; });
    ASSERT_EQ(notifier_->show(toast_one), std::nullopt);
    ASSERT_EQ(notifier_->show(toast_two), std::nullopt);
    ASSERT_TRUE(wait_until([&] { return daemon_.calls.size() == 2; }));
    settle(daemon_, *notifier_); // the ids are recorded when the replies arrive
    // The second show() made the second Notify call, and 100 + 2 is 102. The toast sent by
    // settle() took 103.
    const uint id_two = 102;

    // Another action, or an id that was never ours, does nothing.
    daemon_.emit_signal(QStringLiteral("ActionInvoked"), {id_two, QStringLiteral("reply")});
    daemon_.emit_signal(QStringLiteral("ActionInvoked"), {999u, QStringLiteral("default")});
    daemon_.emit_signal(QStringLiteral("ActionInvoked"), {id_two, QStringLiteral("default")});
    // The genuine click was sent last and one sender's signals arrive in order, so by the time it
    // counts, the two signals before it have been handled as well.
    ASSERT_TRUE(wait_until([&] { return second == 1; }));
    // Gives a stray or repeated activation time to arrive before the exact counts are checked.
    settle(daemon_, *notifier_);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(ToastRuntimeTest, AClosedToastIsReleasedAndNoLongerActivates) {
    int activations = 0;
    auto toast = make_toast(QStringLiteral("closing"), QString());
    toast->add_activated([&] { ++activations; });
    // The toast is moved into show() below, so the test keeps no owning reference and this pointer
    // tells whether the runtime still holds one.
    const std::weak_ptr<ToastNotification> watch = toast;
    ASSERT_EQ(notifier_->show(std::move(toast)), std::nullopt);
    ASSERT_TRUE(wait_until([&] { return daemon_.calls.size() == 1; }));
    settle(daemon_, *notifier_);
    EXPECT_FALSE(watch.expired()); // held for a later click

    // 101 is the id of the first toast shown. The click is sent only after the release has been
    // seen, so it must find nothing to activate.
    daemon_.emit_signal(QStringLiteral("NotificationClosed"), {101u, 2u});
    ASSERT_TRUE(wait_until([&] { return watch.expired(); }));
    daemon_.emit_signal(QStringLiteral("ActionInvoked"), {101u, QStringLiteral("default")});
    settle(daemon_, *notifier_);
    EXPECT_EQ(activations, 0);
}

// The XML is well formed and loads; it is create() that must refuse it for its root element, with
// a null result and a filled error.
TEST(ToastNotification, RefusesADocumentThatIsNoToast) {
    XmlDocument document;
    ASSERT_EQ(document.load_xml(QStringLiteral("<note><text id=\"1\">x</text></note>")), std::nullopt);
    QString error;
    EXPECT_EQ(ToastNotification::create(document, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// Text already typed as "&amp;" becomes "&amp;amp;", so a server that reads markup shows what was
// typed. Double quotes stay as they are in both modes.
TEST(NotificationBodyText, IsEscapedOnlyForServersThatReadMarkup) {
    const auto typed = QStringLiteral("<b>bold</b> & <img src=\"file:///x\"> &amp;");
    EXPECT_EQ(notification_body_text(typed, false), typed);
    EXPECT_EQ(notification_body_text(typed, true),
              QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=\"file:///x\"&gt; &amp;amp;"));
}

TEST(ToastNotifier, NeedsAnIdentifier) {
    QString error;
    EXPECT_EQ(create_toast_notifier_with_id(QString(), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace zev::platform

#include "toast_runtime_test.moc"
