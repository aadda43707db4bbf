#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace zev::framework {

class App;
class AttachmentViewer;

// Hands a URL that may not load in a window of ours to the system's handler through the opener,
// which also maps our own origin to the public web origin. Other schemes go nowhere.
void open_externally(App &app, const QUrl &url);

// The page of the window "main": it stays on the local origin, and every new window it asks for
// is decided by a PopupCatcher.
class MainPage final : public QWebEnginePage {
    Q_OBJECT
  public:
    MainPage(App &app, QWebEngineProfile &profile, AttachmentViewer &viewer, QObject *parent);

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

  private:
    App &app_;
    AttachmentViewer &viewer_;
};

// Chromium needs a page to start a new window's navigation in. The catcher takes the first
// navigation, cancels it and sends it on: a blob: document of the main page to the attachment
// viewer, web and local-origin URLs to the system browser. It never shows anything, runs no
// script, and is released after that first navigation, or after a short wait when none comes
// (window.open('') and javascript: pop-ups never navigate).
class PopupCatcher final : public QWebEnginePage {
    Q_OBJECT
  public:
    static constexpr int kReleaseAfterMs = 2000;

    // `opener` is the page whose blob: URLs may be shown; nullptr when none may.
    PopupCatcher(App &app, QWebEngineProfile &profile, QWebEnginePage *opener, AttachmentViewer *viewer);

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame) override;

  private:
    App &app_;
    QPointer<QWebEnginePage> opener_;
    AttachmentViewer *viewer_;
    bool decided_ = false;
};

} // namespace zev::framework
