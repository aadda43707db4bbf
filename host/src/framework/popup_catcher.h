#pragma once

#include <QWebEnginePage>
#include <functional>

class QUrl;
class QWebEngineProfile;

namespace zev::framework {

class App;

// Hands a URL that may not load in a window of ours to the system's handler through the opener,
// which also maps our own origin to the public web origin. Other schemes go nowhere.
void open_externally(App &app, const QUrl &url);

// Chromium needs a page to start a new window's navigation in. The catcher takes the first
// navigation, cancels it and sends it on: a blob: document to `show_blob`, web and local-origin
// URLs to the system browser. It never shows anything, runs no script, and is released after that
// first navigation, or after a short wait when none comes (window.open('') and javascript: pop-ups
// never navigate).
class PopupCatcher final : public QWebEnginePage {
    Q_OBJECT
  public:
    static constexpr int kReleaseAfterMs = 2000;

    using ShowBlob = std::function<void(const QUrl &)>;

    // An empty `show_blob`: no blob: document may be shown from this pop-up's opener.
    PopupCatcher(App &app, QWebEngineProfile &profile, ShowBlob show_blob);

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame) override;

  private:
    App &app_;
    ShowBlob show_blob_;
    bool decided_ = false;
};

} // namespace zev::framework
