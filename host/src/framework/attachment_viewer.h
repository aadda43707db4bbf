#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace zev::framework {

class App;

// Shows a blob: document that the main page opened as a pop-up (an attachment's "Открыть") in a
// window of its own. A blob document inherits the application's origin, and with it the session
// token in web storage, the databases and the assets; so the viewer copies the bytes out of the
// opener and shows them as a file on an off-the-record profile of its own, with scripts and web
// storage off, on the opaque origin of file documents. The viewer's page never navigates: a link the
// user clicks opens in the system browser, anything else is cancelled.
//
// A file, not a scheme of our own: Chromium's PDF viewer brings the browser down on documents of
// custom schemes, and file documents get PDF, video and range requests as a browser does.
class AttachmentViewer final : public QObject {
    Q_OBJECT
  public:
    explicit AttachmentViewer(App &app, QObject *parent = nullptr);
    ~AttachmentViewer() override;

    // Reads `blob_url` in the opener and shows it; nothing happens when it cannot be read.
    void open(QWebEnginePage &opener, const QUrl &blob_url);

  private:
    void show(const QByteArray &bytes, const QByteArray &content_type);
    QWebEngineProfile &profile();

    App &app_;
    std::unique_ptr<QTemporaryDir> folder_; // private to the user, removed with the viewer
    std::unique_ptr<QWebEngineProfile> profile_;
    std::vector<QPointer<QWebEngineView>> views_; // top-level windows, closed with the viewer
};

} // namespace zev::framework
