/*
 * Asks the user where to save and hands the chosen path back to the page, recording it as a grant
 * on the way. `handle` passes the request to a replaceable prompt kept in a function-local static,
 * and the prompt's callback both stores the grant and settles the page's call. `dialog_grants`
 * opens the same grants to other services, which is how a path picked here reaches the file
 * commands.
 */
#include "framework/services/dialog_service.h"

#include "framework/app.h"
#include "framework/app_window.h"
#include "framework/services/scope.h"
#include "framework/services/service_support.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace zev::framework::services {
namespace {

void native_save_prompt(QWidget *parent, const QString &title, const QString &default_path,
                        DialogService::Done done) {
    auto *dialog = new QFileDialog(parent, title, default_path);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    // `finished` fires for accept and reject alike, so a cancelled dialog still runs `done`, with
    // nullopt.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const auto files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
            done(files.first());
        } else {
            done(std::nullopt);
        }
    });
    // `open` returns at once, so the answer arrives later through `finished`.
    dialog->open();
}

DialogService::SavePrompt &save_prompt() {
    static DialogService::SavePrompt prompt = native_save_prompt;
    return prompt;
}

} // namespace

DialogService::DialogService() : Service(QStringLiteral("dialog")) {}

void DialogService::set_save_prompt(SavePrompt prompt) {
    // An empty prompt puts the native dialog back.
    save_prompt() = prompt ? std::move(prompt) : SavePrompt(native_save_prompt);
}

void DialogService::handle(App &app, const CallOrigin &, const QString &command, const QJsonObject &args,
                           Reply reply) {
    if (command != u"save") {
        reply(not_supported(name(), command));
        return;
    }
    const auto title = optional_text_arg(args, QStringLiteral("title")).value_or(QString());
    auto default_path = optional_text_arg(args, QStringLiteral("defaultPath")).value_or(QString());
    // Both "a.csv" and "sub/a.csv" become "a.csv" in Downloads, since `fileName` drops the
    // directories.
    if (!default_path.isEmpty() && !QDir::isAbsolutePath(default_path)) {
        // The page passes a bare file name; offer it in the Downloads folder.
        default_path =
            QDir(ScopeFolders::from_system().download).filePath(QFileInfo(default_path).fileName());
    }
    // The dialog can stay open longer than the service lives, so the callback checks this guarded
    // pointer before it touches the grants.
    QPointer<DialogService> self(this);
    save_prompt()(&app.main_window(), title, default_path, [self, reply](std::optional<QString> path) {
        if (!path) {
            reply({.value = QJsonValue::Null, .error = {}});
            return;
        }
        if (self) {
            if (const auto resolved = resolve_path(*path)) {
                self->grants_.grant(*resolved);
            }
        }
        reply({.value = *path, .error = {}});
    });
}

PathGrants *dialog_grants(App &app) {
    auto *service = qobject_cast<DialogService *>(app.service(QStringLiteral("dialog")));
    return service ? &service->grants() : nullptr;
}

} // namespace zev::framework::services
