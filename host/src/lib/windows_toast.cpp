#include "lib/windows_toast.h"

#include "framework/app.h"
#include "lib/main_window.h"
#include "lib/toast_document.h"
#include "platform/desktop_notifier.h"
#include "platform/xml_document.h"

#include <QPointer>

namespace zev::lib {

void show_windows_toast_and_handle_activation(framework::App &app, const QString &title, const QString &body,
                                              ToastShown done) {
    // The desktop shows plain texts; the document is built and loaded all the same, so a text that
    // no toast document can carry (a control character) is refused here, before anything is shown.
    platform::XmlDocument document;
    if (auto error = document.load_xml(build_toast_document(title, body))) {
        done(error);
        return;
    }
    // The click handler holds a guarded handle: a click that arrives after the application is gone
    // finds nothing to post to.
    app.desktop_notifier().show_toast(title, body, std::move(done),
                                      [handle = QPointer<framework::App>(&app)] {
                                          if (handle) {
                                              post_toast_activation(*handle);
                                          }
                                      });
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
