/*
 * Sends pop-up navigations and foreign URLs to the place that may show them. A PopupCatcher
 * decides once, on its first real navigation, and decided_ keeps the timer and the navigation from
 * both acting.
 */
#include "framework/popup_catcher.h"

#include "framework/app.h"
#include "framework/local_origin.h"
#include "framework/service.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcPages, "zev.pages")

namespace zev::framework {

void open_externally(App &app, const QUrl &url) {
    auto *opener = app.service(QStringLiteral("opener"));
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    // Local-origin URLs pass as well as web ones; other schemes, or a missing opener service, end
    // here with only the scheme logged.
    if (opener == nullptr || (!web && !is_local_origin(url))) {
        qCInfo(lcPages) << "navigation cancelled:" << url.scheme();
        return;
    }
    // The service is called directly, with window "main" and the local index page standing in as
    // the caller.
    opener->handle(app, CallOrigin{QStringLiteral("main"), local_url(QStringLiteral("index.html"))},
                   QStringLiteral("open_url"), QJsonObject{{QStringLiteral("url"), url.toString()}},
                   [](const CommandResult &result) {
                       if (!result.ok()) {
                           qCWarning(lcPages) << "opening in the system browser failed:" << result.error;
                       }
                   });
}

PopupCatcher::PopupCatcher(App &app, QWebEngineProfile &profile, ShowBlob show_blob)
    : QWebEnginePage(&profile), app_(app), show_blob_(std::move(show_blob)) {
    // The pop-up's document would share the opener's origin; nothing of it is ever meant to run.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // The catcher is the timer's context, so a catcher destroyed earlier is never touched by it.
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
    // Set before the URL is handed on, so a further navigation is refused at the top even if it
    // arrives during that call.
    decided_ = true;
    if (url.scheme() == u"blob") {
        if (show_blob_) {
            show_blob_(url);
        }
    } else {
        open_externally(app_, url);
    }
    // The engine is still inside this call, so deletion has to wait for the event loop.
    deleteLater();
    return false;
}

} // namespace zev::framework
