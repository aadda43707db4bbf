#pragma once

#include "context/app_context.h"
#include "framework/close_request.h"

#include <QWebEngineView>
#include <QWidget>

class QWebEngineProfile;

namespace zev::framework {

// A top-level window holding one web view; the window "main" is frameless and draws its own
// title bar in the page.
class AppWindow : public QWidget {
    Q_OBJECT

  public:
    AppWindow(const context::WindowConfig &config, QWebEngineProfile &profile, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return label_; }
    [[nodiscard]] QWebEngineView &view() { return *view_; }

  signals:
    // Emitted for every close attempt (the page's close button, Alt+F4, the taskbar); a slot
    // connected directly may call request->prevent() to keep the window.
    void close_requested(zev::framework::CloseRequest *request);

  protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    QString label_;
    bool has_resize_edges_ = false; // frameless and resizable: the edges resize it
    QWebEngineView *view_;          // child widget, owned through the Qt parent
};

} // namespace zev::framework
