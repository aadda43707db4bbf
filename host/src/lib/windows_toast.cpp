#include "lib/windows_toast.h"

#include "framework/app.h"
#include "lib/main_window.h"
#include "lib/toast_document.h"
#include "platform/toast_runtime.h"

#include <QPointer>

namespace zev::lib {

std::optional<QString> show_windows_toast_and_handle_activation(framework::App &app, const QString &title,
                                                                const QString &body) {
    const auto document_text = build_toast_document(title, body);

    platform::XmlDocument document;
    if (auto error = document.load_xml(document_text)) {
        return error;
    }

    QString error;
    const auto toast = platform::ToastNotification::create(document, &error);
    if (!toast) {
        return error;
    }
    // The handler only holds a guarded handle: a click that arrives after the application is gone
    // finds nothing to post to.
    toast->add_activated([handle = QPointer<framework::App>(&app)] {
        if (handle) {
            post_toast_activation(*handle);
        }
    });

    const auto notifier =
        platform::create_toast_notifier_with_id(app.context().configuration.identifier, &error);
    if (!notifier) {
        return error;
    }
    return notifier->show(toast);
}

void post_toast_activation(framework::App &app) {
    // The posted task runs on the thread of the receiver: the application object, on the main thread.
    QMetaObject::invokeMethod(
        &app,
        [handle = QPointer<framework::App>(&app)] {
            if (handle) {
                show_main_window(*handle);
            }
        },
        Qt::QueuedConnection);
}

} // namespace zev::lib
