// A test build of the host: everything as shipped, except that the save dialog answers with the
// path written in the file named by ZEV_TEST_SAVE_DIALOG_ANSWER (an empty or missing file is a
// cancel), so end-to-end tests can save without a person at the dialog. Never shipped.
#include "framework/services/dialog_service.h"
#include "lib/run.h"

#include <QFile>
#include <QTimer>

int main() {
    using zev::framework::services::DialogService;
    DialogService::set_save_prompt([](QWidget *, const QString &, const QString &, DialogService::Done done) {
        QFile answer(qEnvironmentVariable("ZEV_TEST_SAVE_DIALOG_ANSWER"));
        const auto path =
            answer.open(QIODevice::ReadOnly) ? QString::fromUtf8(answer.readAll()).trimmed() : QString();
        // Answered from the event loop, as a real dialog would be.
        QTimer::singleShot(
            0, [done, path] { done(path.isEmpty() ? std::nullopt : std::optional<QString>(path)); });
    });
    zev::lib::run();
}
