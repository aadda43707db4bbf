// The floor for start-up: a bare Qt web view showing the same web build on the same origin as the
// host (so the app accepts the host name and draws the same boot screen), read from disk by a
// plain scheme handler: no table, no decompression, no bridge, no services.
// Usage: zev-bench-bare-webview <dist folder> <page URL, e.g. zev://desktop.localhost/>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

class DiskHandler final : public QWebEngineUrlSchemeHandler {
  public:
    explicit DiskHandler(QString root) : root_(std::move(root)) {}

    void requestStarted(QWebEngineUrlRequestJob *job) override {
        auto path = job->requestUrl().path();
        if (path.isEmpty() || path == QLatin1String("/")) {
            path = QStringLiteral("/index.html");
        }
        // Like the host, every path that names no file is the app's own page.
        QFile file(root_ + path);
        if (!file.open(QIODevice::ReadOnly)) {
            file.setFileName(root_ + QStringLiteral("/index.html"));
            file.open(QIODevice::ReadOnly);
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        buffer->open(QIODevice::ReadOnly);
        job->reply(
            QMimeDatabase().mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension).name().toUtf8(),
            buffer);
    }

  private:
    QString root_;
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        return 2;
    }
    const auto url = QUrl(QString::fromLocal8Bit(argv[2]));
    if (!url.isValid() || url.host().isEmpty()) {
        return 2;
    }
    // The flags of the host's own scheme: secure, local, CORS-enabled.
    QWebEngineUrlScheme scheme(url.scheme().toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    DiskHandler handler(QString::fromLocal8Bit(argv[1]));
    QWebEngineProfile profile; // off the record: nothing on disk
    profile.installUrlSchemeHandler(url.scheme().toLatin1(), &handler);
    QWebEngineView view;
    auto *page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(1200, 800);
    view.setUrl(url);
    view.show();
    const auto code = QApplication::exec();
    delete page;
    return code;
}
