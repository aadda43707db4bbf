#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace zev::framework {

class App;
class AttachmentViewer;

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

} // namespace zev::framework
