/*
 * Carries out one command, restart: launch a second copy of the program, answer the page, then
 * leave the event loop. The launch comes first, so a failed one leaves this process running and
 * the page with an error.
 */
#include "framework/services/process_service.h"

#include "framework/app.h"
#include "framework/services/service_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace zev::framework::services {
namespace {

bool start_program_again() {
    // arguments() holds the program itself at index 0, so mid(1) passes on just the real
    // arguments.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   QCoreApplication::arguments().mid(1));
}

} // namespace

// An empty Starter falls back to relaunching the program; a caller can pass another function to
// replace that step.
ProcessService::ProcessService(Starter starter)
    : Service(QStringLiteral("process")),
      starter_(starter ? std::move(starter) : Starter(start_program_again)) {}

void ProcessService::handle(App &app, const CallOrigin &, const QString &command, const QJsonObject &,
                            Reply reply) {
    if (command != u"restart") {
        reply(not_supported(name(), command));
        return;
    }
    if (!starter_()) {
        reply(failure(QStringLiteral("the program could not be started again")));
        return;
    }
    reply({});
    // After the answer went out, so the page is not left with a call that never settles.
    QTimer::singleShot(0, &app, [&app] { app.exit(0); });
}

} // namespace zev::framework::services
