/*
 * Turns an asynchronous service command into a blocking call for tests. The permission check comes
 * first, then the service lookup, then the handler, and a local event loop runs until an answer or
 * the time-out. A refusal or an unknown service comes back as an error result without reaching a
 * handler.
 */
#include "fake_app.h"

#include "framework/bridge/permission_check.h"

#include <QEventLoop>
#include <QTimer>

zev::framework::CommandResult call(FakeApp &app, const QString &service, const QString &command,
                                   const QJsonObject &args, int timeout_ms) {
    const zev::framework::CallOrigin origin{QStringLiteral("main"),
                                            QUrl(QStringLiteral("zev://desktop.localhost/index.html"))};
    const auto key = QStringLiteral("plugin:%1|%2").arg(service, command);
    if (auto refusal = zev::framework::check_call(app.context().permission_list, origin, key, args)) {
        return {.value = {}, .error = *refusal};
    }
    auto *target = app.service(service);
    if (target == nullptr) {
        return {.value = {}, .error = QStringLiteral("no such service")};
    }
    // A shared state, so an answer that comes after a time-out lands somewhere harmless.
    struct State {
        std::optional<zev::framework::CommandResult> result;
        int answers = 0;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    target->handle(app, origin, command, args, [state](zev::framework::CommandResult r) {
        ++state->answers;
        state->result = std::move(r);
        state->loop.quit();
    });
    // A handler may answer before handle() returns. Its quit() then hits a loop that isn't running
    // and has no effect, so entering the loop would wait out the whole time-out.
    if (!state->result) {
        // Not QTest::qWaitFor: it sleeps between rounds, which turns a 25 MiB transfer into seconds.
        QTimer::singleShot(timeout_ms, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    auto &result = state->result;
    // Counts the answers up to this point; a later one still lands in the shared state but isn't
    // checked.
    const auto answers = state->answers;
    const bool settled = result.has_value();
    EXPECT_TRUE(settled) << "no answer to " << key.toStdString();
    EXPECT_LE(answers, 1) << key.toStdString() << " answered more than once";
    return result.value_or(zev::framework::CommandResult{.value = {}, .error = QStringLiteral("timed out")});
}
