/*
 * Checks the notification service against a recording notifier: which texts reach the desktop,
 * when the caller gets its answer, and what a click sets off. The notifier only stores each toast
 * with its two callbacks, so a test plays the desktop by calling shown or activated itself.
 * Nothing is answered or clicked until it does.
 */
#include "fake_app.h"
#include "framework/services/notification_service.h"

#include <QSignalSpy>

using namespace zev::framework;
using namespace zev::framework::services;

// Only the control characters go, not the sequence they introduce: in the third case the escape
// character is dropped but the printable "[31m" after it stays. A carriage return is removed too,
// so "\r\n" becomes "\n".
TEST(NotificationText, TakesOutControlCharactersButTabsAndLineFeeds) {
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {QStringLiteral("@anna"), QStringLiteral("@anna")},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QStringLiteral("ab")}, // NUL cut the text
        {QStringLiteral("a\u0001\u001b[31mb\u007f"), QStringLiteral("a[31mb")},
        {QStringLiteral("line\r\nnext\tcol"), QStringLiteral("line\nnext\tcol")},
        {QStringLiteral("c1\u0085\u009fend"), QStringLiteral("c1end")},
        // Markup is text here; escaping it is the notifier's job where a server reads markup.
        {QStringLiteral("<b>Новое</b> & 🙂"), QStringLiteral("<b>Новое</b> & 🙂")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(notification_text(c.typed), c.shown) << c.typed.toStdString();
    }
}

class NotificationServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.add(std::make_unique<NotificationService>()); }

    // Sends "notify" and returns the answers so far (none until the notifier answers).
    std::shared_ptr<std::vector<CommandResult>> notify(const QJsonObject &args) {
        // Shared between the test and the callback, because the answer may arrive long after
        // notify() has returned.
        auto answers = std::make_shared<std::vector<CommandResult>>();
        const CallOrigin origin{QStringLiteral("main"),
                                QUrl(QStringLiteral("zev://desktop.localhost/index.html"))};
        // The service is called directly because call() waits for an answer, and here none comes
        // before the test invokes the toast's shown callback.
        app_.service(QStringLiteral("notification"))
            ->handle(app_, origin, QStringLiteral("notify"), args,
                     [answers](CommandResult result) { answers->push_back(std::move(result)); });
        return answers;
    }

    FakeApp app_;
};

TEST_F(NotificationServiceTest, ShowsCleanTextsAndAnswersWhenTheDesktopDid) {
    const auto answers = notify({{"title", QStringLiteral("@an") + QChar(u'\0') + QStringLiteral("na")},
                                 {"body", QStringLiteral("<i>hi</i>\u0007")}});
    ASSERT_EQ(app_.notifier.toasts.size(), 1u);
    EXPECT_EQ(app_.notifier.toasts[0].title, QStringLiteral("@anna"));
    EXPECT_EQ(app_.notifier.toasts[0].body, QStringLiteral("<i>hi</i>"));
    EXPECT_TRUE(answers->empty()) << "answered before the desktop did";

    // An empty optional means the desktop took the toast; a text, as in the next test, is the
    // failure that ends up in the answer's error.
    app_.notifier.toasts[0].shown(std::nullopt);
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_TRUE(answers->front().ok());
}

TEST_F(NotificationServiceTest, ReportsAToastTheDesktopDidNotTake) {
    // The body is optional: without one the toast is still shown, with an empty body.
    const auto answers = notify({{"title", "t"}});
    ASSERT_EQ(app_.notifier.toasts.size(), 1u);
    EXPECT_EQ(app_.notifier.toasts[0].body, QString());
    app_.notifier.toasts[0].shown(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_FALSE(answers->front().ok());
    EXPECT_TRUE(answers->front().error.contains(QStringLiteral("ServiceUnknown")));
}

TEST_F(NotificationServiceTest, AClickAsksForTheMainWindowAndTellsThePage) {
    QSignalSpy wanted(&app_, &App::main_window_wanted);
    // The returned answers are dropped here, but the callback holds its own share of the vector,
    // so the later shown call still has a place to write.
    notify({{"title", "@anna"}, {"body", "Новое сообщение"}});
    ASSERT_EQ(app_.notifier.toasts.size(), 1u);
    app_.notifier.toasts[0].shown(std::nullopt);
    EXPECT_TRUE(app_.events.isEmpty());

    app_.notifier.toasts[0].activated();
    EXPECT_EQ(wanted.count(), 1);
    ASSERT_EQ(app_.events.size(), 1);
    EXPECT_EQ(app_.events[0].first, QString::fromLatin1(kNotificationClickedEvent));
    EXPECT_EQ(app_.events[0].second.toObject(),
              (QJsonObject{{"title", "@anna"}, {"body", QStringLiteral("Новое сообщение")}}));
}

TEST_F(NotificationServiceTest, PermissionFollowsWhetherANotificationServiceAnswers) {
    EXPECT_EQ(call(app_, "notification", "is_permission_granted").value, QJsonValue(true));
    EXPECT_EQ(call(app_, "notification", "request_permission").value, QJsonValue("granted"));
    // Switched on the same service after it has already answered, so a result remembered from the
    // first calls would fail the test.
    app_.notifier.available = false;
    EXPECT_EQ(call(app_, "notification", "is_permission_granted").value, QJsonValue(false));
    EXPECT_EQ(call(app_, "notification", "request_permission").value, QJsonValue("denied"));
}
