#pragma once

#include "framework/service.h"

#include <QIcon>
#include <QPointer>

class QWidget;

namespace zev::framework::services {

// The window commands of the page's own window, the drag areas and the resize event.
class WindowService final : public Service {
    Q_OBJECT

  public:
    WindowService();

    // Marks the drag areas: a press on an element carrying the attribute (and not inside one
    // that sets it to "false") moves the window, a double click toggles maximise.
    [[nodiscard]] QString startup_script() const override;

    void attach(App &app) override;
    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;

    // The icon the window shows with the overlay badge drawn in (or without it).
    [[nodiscard]] static QIcon icon_with_overlay(const QIcon &base, const QImage &overlay);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QPointer<QWidget> window_;
    QIcon base_icon_; // the icon without a badge, kept while one is shown
    bool overlay_shown_ = false;
};

inline constexpr char kResizeEvent[] = "zev://resize";
inline constexpr char kDragRegionAttribute[] = "data-zev-drag-region";

} // namespace zev::framework::services
