/*
 * Checks what set_launcher_count() puts on the session bus by listening as a dock would. Each test
 * sends its updates, pumps the Qt event loop until the dock has stored the expected number of
 * messages, then reads them back in the order they came. Tests must wait before indexing, since
 * the messages arrive through the event loop and not during the call that sends them.
 */
#include "platform/launcher_entry.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <vector>

namespace zev::platform {
namespace {

// A dock on its own connection to the suite's private session bus: it records every launcher-entry
// update, from any sender and any path, as docks do.
class FakeDock : public QObject {
    Q_OBJECT
  public:
    FakeDock() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-dock")) {
        subscribed_ = bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                   QStringLiteral("Update"), this, SLOT(on_update(QDBusMessage)));
    }
    // Frees the connection name for the next test's dock; connectToBus() returns an existing
    // connection when the name is still in use.
    ~FakeDock() override { QDBusConnection::disconnectFromBus(QStringLiteral("fake-dock")); }

    [[nodiscard]] bool subscribed() const { return subscribed_; }

    std::vector<QDBusMessage> updates;

  public slots:
    void on_update(const QDBusMessage &message) { updates.push_back(message); }

  private:
    QDBusConnection bus_;
    bool subscribed_ = false;
};

// Returns as soon as at least count updates are stored, or false after ten seconds, so a lost
// signal fails the test instead of hanging it.
bool wait_for_updates(const FakeDock &dock, std::size_t count) {
    const QDeadlineTimer deadline(10'000);
    while (dock.updates.size() < count) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The slot runs from this thread's event loop, so a plain sleep here would never let an
        // update in. The 20 ms cap brings control back to the deadline check.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Needs a message with a second argument that is still an undecoded a{sv}: QtDBus hands nested
// maps over as a QDBusArgument, and the >> operator unpacks it.
QVariantMap properties_of(const QDBusMessage &message) {
    QVariantMap properties;
    message.arguments().at(1).value<QDBusArgument>() >> properties;
    return properties;
}

class LauncherEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the suite under dbus-run-session";
        ASSERT_TRUE(dock_.subscribed());
    }
    FakeDock dock_;
};

TEST_F(LauncherEntryTest, SendsTheCountForTheDesktopEntryAndHidesTheBadgeAtZero) {
    // The largest quint32 is here because it would turn into -1 in a signed 32-bit field; as a
    // 64-bit value it stays 4294967295.
    const struct {
        quint32 count;
        qint64 shown;
        bool visible;
    } cases[] = {{3, 3, true}, {0, 0, false}, {1, 1, true}, {4294967295u, 4294967295LL, true}};
    for (const auto &c : cases) {
        set_launcher_count(QStringLiteral("ru.example.app"), c.count);
    }
    // An assertion, so the loop below never indexes past the end. The bus keeps one sender's
    // order, so update i belongs to case i.
    ASSERT_TRUE(wait_for_updates(dock_, std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &message = dock_.updates[i];
        SCOPED_TRACE(cases[i].count);
        EXPECT_EQ(message.signature(), QStringLiteral("sa{sv}"));
        EXPECT_EQ(message.arguments().at(0).toString(), QStringLiteral("application://ru.example.app.desktop"));
        const auto properties = properties_of(message);
        // Docks read the count as a signed 64-bit integer and ignore any other type.
        EXPECT_EQ(properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>());
        EXPECT_EQ(properties.value(QStringLiteral("count")).toLongLong(), cases[i].shown);
        EXPECT_EQ(properties.value(QStringLiteral("count-visible")).toBool(), cases[i].visible);
        EXPECT_EQ(properties.size(), 2);
    }
}

TEST_F(LauncherEntryTest, AnEntryNameThatIsNoValidPathElementStillGetsItsUpdate) {
    // Object paths allow only [A-Za-z0-9_]; a name with anything else must not lose the signal.
    for (const auto &entry : {QStringLiteral("zev-desktop"), QStringLiteral("../x y/ё"), QString()}) {
        set_launcher_count(entry, 2);
    }
    ASSERT_TRUE(wait_for_updates(dock_, 3));
    EXPECT_EQ(dock_.updates[0].arguments().at(0).toString(), QStringLiteral("application://zev-desktop.desktop"));
    EXPECT_EQ(dock_.updates[1].arguments().at(0).toString(), QStringLiteral("application://../x y/ё.desktop"));
    // The third update is checked only here, by its path prefix.
    for (const auto &message : dock_.updates) {
        EXPECT_TRUE(message.path().startsWith(QStringLiteral("/com/canonical/unity/launcherentry/")))
            << message.path().toStdString();
    }
}

} // namespace
} // namespace zev::platform

#include "launcher_entry_test.moc"
