#include "framework/app_window.h"

#include "framework/resize_edges.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace zev::framework {

AppWindow::AppWindow(const context::WindowConfig &config, QWebEngineProfile &, QWidget *parent)
    : QWidget(parent), label_(config.label), view_(new QWebEngineView(this)) {
    auto flags = windowFlags() | Qt::Window;
    if (!config.decorations) {
        flags |= Qt::FramelessWindowHint;
    }
    if (!config.maximizable) {
        flags &= ~Qt::WindowMaximizeButtonHint;
    }
    if (!config.minimizable) {
        flags &= ~Qt::WindowMinimizeButtonHint;
    }
    setWindowFlags(flags);
    setWindowTitle(config.title);
    resize(config.width, config.height);
    // Drops are the web view's, as in a browser; the window itself takes none.
    setAcceptDrops(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    has_resize_edges_ = !config.decorations && config.resizable;
}

bool AppWindow::event(QEvent *event) {
    // Qt makes the native window anew when the web view first needs a GL surface; the edges watch
    // whichever window is current.
    if (event->type() == QEvent::WinIdChange && has_resize_edges_ && windowHandle() != nullptr &&
        windowHandle()->findChild<ResizeEdges *>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new ResizeEdges(*windowHandle());
    }
    return QWidget::event(event);
}

void AppWindow::closeEvent(QCloseEvent *event) {
    CloseRequest request;
    emit close_requested(&request);
    if (request.prevented()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace zev::framework
