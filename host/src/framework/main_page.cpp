/*
 * Holds the main frame on the local origin: navigation elsewhere is cancelled and passed to
 * open_externally, while new windows are given a PopupCatcher.
 */
#include "framework/main_page.h"

#include "framework/attachment_viewer.h"
#include "framework/local_origin.h"
#include "framework/popup_catcher.h"

#include <QPointer>

namespace zev::framework {

MainPage::MainPage(App &app, QWebEngineProfile &profile, AttachmentViewer &viewer, QObject *parent)
    : QWebEnginePage(&profile, parent), app_(app), viewer_(viewer) {}

bool MainPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool is_main_frame) {
    // Subframes may load other origins; the restriction covers the main frame alone.
    if (!is_main_frame || is_local_origin(url)) {
        return true;
    }
    open_externally(app_, url);
    return false;
}

// The catcher has no parent and releases itself, so it can outlive this page.
QWebEnginePage *MainPage::createWindow(WebWindowType) {
    // Only this page's blob: documents are shown, and only while it is there.
    return new PopupCatcher(app_, *profile(),
                            [opener = QPointer<QWebEnginePage>(this), viewer = &viewer_](const QUrl &url) {
                                if (opener) {
                                    viewer->open(*opener, url);
                                }
                            });
}

} // namespace zev::framework
