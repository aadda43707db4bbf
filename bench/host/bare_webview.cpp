// The floor for start-up: a bare Qt web view showing the same web build, read from disk by a
// plain scheme handler (no table, no decompression, no bridge, no services).
// Usage: zev-bench-bare-webview <dist folder>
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
    if (argc != 2) {
        return 2;
    }
    QWebEngineUrlScheme scheme("bare");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    DiskHandler handler(QString::fromLocal8Bit(argv[1]));
    QWebEngineProfile profile; // off the record: nothing on disk
    profile.installUrlSchemeHandler("bare", &handler);
    QWebEngineView view;
    auto *page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(1200, 800);
    view.setUrl(QUrl(QStringLiteral("bare://app/index.html")));
    view.show();
    const auto code = QApplication::exec();
    delete page;
    return code;
}
