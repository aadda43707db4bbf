/*
 * Copies a document out of a page that holds it as a blob: URL, stores it in a temporary file and
 * loads that file in a separate window. open() starts a script in the opener and returns; the
 * result arrives later in a callback, which turns the text back into bytes and passes them to
 * show(). show() creates the folder and, through profile(), the profile on first use, and later
 * windows share both. Each view owns its page, so the views have to be destroyed before the
 * profile.
 */
#include "framework/attachment_viewer.h"

#include "framework/app.h"
#include "framework/app_window.h"
#include "framework/popup_catcher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>

Q_LOGGING_CATEGORY(lcViewer, "zev.viewer")

namespace zev::framework {
namespace {

// Reads a blob: URL of the opener synchronously, from a script world of the host's own that the
// page's scripts can neither see nor change. The bytes come back one per character.
QString read_blob_script(const QUrl &url) {
    // The URL goes in as a JSON array of one string, which the script indexes with [0], so quotes
    // and backslashes in it arrive escaped and cannot end the literal early.
    const auto quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{url.toString()}).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"JS((function (url) {
  var xhr = new XMLHttpRequest();
  try {
    xhr.open('GET', url, false);
    xhr.overrideMimeType('text/plain; charset=x-user-defined');
    xhr.send();
  } catch (error) {
    return null;
  }
  if (xhr.status !== 200) return null;
  return { type: xhr.getResponseHeader('Content-Type') || '', data: xhr.responseText };
})(%1[0]))JS")
        .arg(quoted);
}

// The x-user-defined charset leaves bytes 0x00 to 0x7F as they are and maps 0x80 to 0xFF to U+F780
// to U+F7FF, so the low eight bits are the original byte: 0xE9 arrives as U+F7E9, and masking with
// 0xFF gives 0xE9 again.
QByteArray bytes_of(const QString &text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        bytes[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
    }
    return bytes;
}

// The viewer's page stays on its one document: a link the user clicks opens in the system
// browser, every other navigation is cancelled.
class ViewerPage final : public QWebEnginePage {
  public:
    ViewerPage(App &app, QWebEngineProfile &profile, QUrl document, QObject *parent)
        : QWebEnginePage(&profile, parent), app_(app), document_(std::move(document)) {}

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame) override {
        // The initial load asks for exactly this URL, so it has to pass before the checks below.
        if (url == document_) {
            return true;
        }
        if (!is_main_frame) {
            return false; // frames of the document would load remote content (the PDF viewer needs none)
        }
        if (type == NavigationTypeLinkClicked) {
            open_externally(app_, url);
        }
        return false;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return new PopupCatcher(app_, *profile(), {}); }

  private:
    App &app_;
    QUrl document_;
};

} // namespace

AttachmentViewer::AttachmentViewer(App &app, QObject *parent) : QObject(parent), app_(app) {}

AttachmentViewer::~AttachmentViewer() {
    // Pages must go before the profile they belong to.
    for (const auto &view : views_) {
        // The pointer is null for a window already closed, and deleting null does nothing.
        // Deleting an open view emits destroyed, which removes its file while the folder still
        // exists.
        delete view.data();
    }
    profile_.reset();
    folder_.reset();
}

QWebEngineProfile &AttachmentViewer::profile() {
    if (!profile_) {
        // No storage name: off the record, sharing no storage, cookies or cache with the
        // application's profile.
        profile_ = std::make_unique<QWebEngineProfile>();
        auto *settings = profile_->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // The built-in PDF viewer needs both this attribute and the next one.
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    }
    return *profile_;
}

void AttachmentViewer::open(QWebEnginePage &opener, const QUrl &blob_url) {
    // The script may finish after the viewer is gone, so the callback holds a guarded pointer
    // instead of `this`.
    QPointer<AttachmentViewer> self(this);
    opener.runJavaScript(read_blob_script(blob_url), QWebEngineScript::ApplicationWorld,
                         [self](const QVariant &result) {
                             const auto map = result.toMap();
                             // A script that returned null gives an empty map without the key. An
                             // empty document still has the key, with an empty string, and is
                             // shown.
                             if (!self || !map.contains(QStringLiteral("data"))) {
                                 qCWarning(lcViewer) << "the pop-up's document could not be read";
                                 return;
                             }
                             self->show(bytes_of(map.value(QStringLiteral("data")).toString()),
                                        map.value(QStringLiteral("type")).toString().toLatin1());
                         });
}

void AttachmentViewer::show(const QByteArray &bytes, const QByteArray &content_type) {
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>(
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
            QStringLiteral("/zev-attachments-XXXXXX"));
    }
    // Chromium types a file document by its name, so the name carries the blob's type.
    const auto suffix = QMimeDatabase()
                            .mimeTypeForName(QString::fromLatin1(content_type).section(u';', 0, 0).trimmed())
                            .preferredSuffix();
    // For "application/pdf; charset=binary" the part before the semicolon gives the suffix "pdf".
    // A type the database does not know leaves the bare UUID as the name.
    const auto path = folder_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                        (suffix.isEmpty() ? QString() : u'.' + suffix));
    QFile file(path);
    if (!folder_->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes) != bytes.size()) {
        qCWarning(lcViewer) << "the pop-up's document could not be stored for viewing";
        return;
    }
    file.close();

    const auto url = QUrl::fromLocalFile(path);
    auto *view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowIcon(app_.main_window().windowIcon());
    auto *page = new ViewerPage(app_, profile(), url, view);
    connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    connect(page, &QWebEnginePage::titleChanged, view, &QWidget::setWindowTitle);
    // WA_DeleteOnClose destroys the view when its window closes, and the file goes with it. The
    // path is captured by value because the view can no longer be asked for it by then.
    connect(view, &QObject::destroyed, this, [path] { QFile::remove(path); });
    // Closed windows leave null pointers behind; dropping them here keeps the list from growing
    // with every document shown.
    views_.erase(std::remove(views_.begin(), views_.end(), nullptr), views_.end());
    views_.emplace_back(view);
    view->setPage(page);
    view->resize(1000, 700);
    view->load(url);
    view->show();
}

} // namespace zev::framework
