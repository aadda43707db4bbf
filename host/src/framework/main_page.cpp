#include "framework/main_page.h"

#include "framework/app.h"
#include "framework/attachment_viewer.h"
#include "framework/local_origin.h"
#include "framework/service.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcPages, "zev.pages")

namespace zev::framework {

void open_externally(App &app, const QUrl &url) {
    auto *opener = app.service(QStringLiteral("opener"));
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (opener == nullptr || (!web && !is_local_origin(url))) {
        qCInfo(lcPages) << "navigation cancelled:" << url.scheme();
        return;
    }
    opener->handle(app, CallOrigin{QStringLiteral("main"), local_url(QStringLiteral("index.html"))},
                   QStringLiteral("open_url"), QJsonObject{{QStringLiteral("url"), url.toString()}},
                   [](const CommandResult &result) {
                       if (!result.ok()) {
                           qCWarning(lcPages) << "opening in the system browser failed:" << result.error;
                       }
                   });
}

MainPage::MainPage(App &app, QWebEngineProfile &profile, AttachmentViewer &viewer, QObject *parent)
    : QWebEnginePage(&profile, parent), app_(app), viewer_(viewer) {}

bool MainPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool is_main_frame) {
    if (!is_main_frame || is_local_origin(url)) {
        return true;
    }
    open_externally(app_, url);
    return false;
}

QWebEnginePage *MainPage::createWindow(WebWindowType) {
    return new PopupCatcher(app_, *profile(), this, &viewer_);
}

PopupCatcher::PopupCatcher(App &app, QWebEngineProfile &profile, QWebEnginePage *opener,
                           AttachmentViewer *viewer)
    : QWebEnginePage(&profile), app_(app), opener_(opener), viewer_(viewer) {
    // The pop-up's document would share the opener's origin; nothing of it is ever meant to run.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QTimer::singleShot(kReleaseAfterMs, this, [this] {
        if (!decided_) {
            decided_ = true;
            deleteLater();
        }
    });
}

bool PopupCatcher::acceptNavigationRequest(const QUrl &url, NavigationType, bool is_main_frame) {
    if (decided_ || !is_main_frame) {
        return false;
    }
    if (url.isEmpty() || url.toString() == u"about:blank") {
        return true; // the pop-up's own empty start; its real navigation is still to come
    }
    decided_ = true;
    if (url.scheme() == u"blob") {
        if (opener_ && viewer_ != nullptr) {
            viewer_->open(*opener_, url);
        }
    } else {
        open_externally(app_, url);
    }
    deleteLater();
    return false;
}

} // namespace zev::framework
