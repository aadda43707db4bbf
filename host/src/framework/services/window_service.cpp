/*
 * Runs the page's window commands on the application's main window and reports its size back to
 * the page. `attach` stores the window and installs this service as its event filter, which turns
 * resize and state changes into emitted events; `handle` carries out one command and answers
 * through `reply`. The startup script feeds the same path from the page, as a mouse press in a
 * drag area becomes a `plugin:window|` call. The stored window, the icon without a badge and the
 * badge flag carry over between calls.
 */
#include "framework/services/window_service.h"

#include "framework/app.h"
#include "framework/app_window.h"
#include "framework/services/image_service.h"
#include "framework/services/resource_table.h"
#include "framework/services/service_support.h"

#include <QEvent>
#include <QJsonObject>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

namespace zev::framework::services {

WindowService::WindowService() : Service(QStringLiteral("window")) {}

// The walk up from the pressed element stops at the first ancestor with the attribute, so the
// innermost setting wins. `event.detail` counts the presses: a double click first sends
// `start_dragging` (1), then `internal_toggle_maximize` (2). `.arg` fills in the attribute name,
// so the script text must hold no other `%` followed by a digit.
QString WindowService::startup_script() const {
    return QStringLiteral(R"JS((function () {
  'use strict';
  var attribute = '%1';
  function region(target) {
    for (var node = target; node && node.nodeType === 1; node = node.parentElement) {
      if (node.hasAttribute(attribute)) return node.getAttribute(attribute) !== 'false';
    }
    return false;
  }
  function call(command) {
    var host = window.__ZEV_HOST__;
    if (host) host.invoke('plugin:window|' + command, {}).catch(function () {});
  }
  document.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || !region(event.target)) return;
    if (event.detail === 2) call('internal_toggle_maximize');
    else call('start_dragging');
  });
})();
)JS")
        .arg(QLatin1String(kDragRegionAttribute));
}

void WindowService::attach(App &app) {
    window_ = &app.main_window();
    window_->installEventFilter(this);
}

bool WindowService::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        emit event_emitted(QLatin1String(kResizeEvent),
                           QJsonObject{{QStringLiteral("width"), window_->width()},
                                       {QStringLiteral("height"), window_->height()}});
    }
    // The filter only observes; whether the event goes on to the window is left to the base class.
    return Service::eventFilter(watched, event);
}

QIcon WindowService::icon_with_overlay(const QIcon &base, const QImage &overlay) {
    if (overlay.isNull()) {
        return base;
    }
    constexpr int kSide = 32;
    QImage canvas(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without the fill the parts around the icon would
    // show garbage.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!base.isNull()) {
        painter.drawPixmap(0, 0, base.pixmap(kSide, kSide));
    }
    // The badge covers the lower right quarter-and-a-bit, as a taskbar overlay would.
    const QRect corner(kSide / 2 - 2, kSide / 2 - 2, kSide / 2 + 2, kSide / 2 + 2);
    // With a side of 32 the rectangle starts at 14 and is 18 wide, so it ends flush with the
    // canvas edge. An overlay of another size is scaled into it, without keeping its proportions.
    painter.drawImage(corner, overlay);
    painter.end();
    return QIcon(QPixmap::fromImage(canvas));
}

void WindowService::handle(App &app, const CallOrigin &origin, const QString &command,
                           const QJsonObject &args, Reply reply) {
    // Only the window that asks can be driven: a label names nothing else.
    if (const auto label = optional_text_arg(args, QStringLiteral("label"));
        label && *label != origin.window_label) {
        reply(failure(QStringLiteral("window not found: %1").arg(*label)));
        return;
    }
    // The QPointer is null before `attach` and again once the widget is destroyed. This fallback
    // serves commands only: it installs no event filter.
    if (!window_) {
        window_ = &app.main_window();
    }
    auto &window = *window_;
    if (command == u"is_maximized") {
        reply({.value = window.isMaximized(), .error = {}});
    } else if (command == u"minimize") {
        window.showMinimized();
        reply({});
    } else if (command == u"toggle_maximize" || command == u"internal_toggle_maximize") {
        window.isMaximized() ? window.showNormal() : window.showMaximized();
        reply({});
    } else if (command == u"close") {
        // Goes through the close request, which the tray may turn into hiding the window.
        window.close();
        reply({});
    } else if (command == u"start_dragging") {
        // There is no window handle until the native window exists, and `startSystemMove` returns
        // false where the platform cannot do it; both end in the same error.
        auto *handle = window.windowHandle();
        if (handle == nullptr || !handle->startSystemMove()) {
            reply(failure(QStringLiteral("the window system refused to start a move")));
            return;
        }
        reply({});
    } else if (command == u"set_overlay_icon") {
        const auto value = args.value(QStringLiteral("value"));
        // An absent or null "value" removes the badge. Removing it twice is harmless, since
        // `base_icon_` is put back only while a badge is shown.
        if (value.isUndefined() || value.isNull()) {
            if (overlay_shown_) {
                window.setWindowIcon(base_icon_);
                overlay_shown_ = false;
            }
            reply({});
            return;
        }
        const auto image = resource_table(app).get<ImageResource>(id_arg(args, QStringLiteral("value")));
        if (!image) {
            reply(failure(QStringLiteral("no image with this id")));
            return;
        }
        // Read only for the first badge: when one badge replaces another, the window icon already
        // has a badge drawn in and would be taken for the base.
        if (!overlay_shown_) {
            base_icon_ = window.windowIcon(); // set by start-up after attach, so read it here
        }
        window.setWindowIcon(icon_with_overlay(base_icon_, image->image()));
        overlay_shown_ = true;
        reply({});
    } else {
        reply(not_supported(name(), command));
    }
}

} // namespace zev::framework::services
