/*
 * Gives a window without a frame its resize borders by filtering the window's mouse events. Moves
 * near an edge set an override cursor, and a left press there starts the system resize; both rely
 * on edges_at for the hit test. cursor_edges_ records which override is in force.
 */
#include "framework/resize_edges.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

namespace zev::framework {
namespace {

// Expects at least one edge: an empty set would fall through to the vertical cursor.
Qt::CursorShape cursor_for(Qt::Edges edges) {
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if ((left && top) || (right && bottom)) {
        return Qt::SizeFDiagCursor;
    }
    if ((right && top) || (left && bottom)) {
        return Qt::SizeBDiagCursor;
    }
    return left || right ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

// For an 800 by 600 window and margin 6, (3, 300) gives the left edge, (794, 599) gives right and
// bottom, and (793, 300) gives none.
Qt::Edges edges_at(QPoint pos, QSize size, int margin) {
    Qt::Edges edges;
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) {
        return edges;
    }
    // Opposite edges are never both set; in a window narrower than two margins, left wins over
    // right, and likewise top over bottom.
    if (pos.x() < margin) {
        edges |= Qt::LeftEdge;
    } else if (pos.x() >= size.width() - margin) {
        edges |= Qt::RightEdge;
    }
    if (pos.y() < margin) {
        edges |= Qt::TopEdge;
    } else if (pos.y() >= size.height() - margin) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

ResizeEdges::ResizeEdges(QWindow &window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
}

// The override cursor belongs to the whole application, so one left behind would outlast the
// window.
ResizeEdges::~ResizeEdges() {
    show_cursor_for({});
}

bool ResizeEdges::eventFilter(QObject *watched, QEvent *event) {
    if (watched != &window_) {
        return false;
    }
    const bool resizable = !(window_.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // With a button held, a drag begun in the page may cross the border without changing the
        // cursor.
        show_cursor_for(resizable && mouse->buttons() == Qt::NoButton
                            ? edges_at(mouse->position().toPoint(), window_.size(), kMargin)
                            : Qt::Edges());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto edges = edges_at(mouse->position().toPoint(), window_.size(), kMargin);
        if (!resizable || mouse->button() != Qt::LeftButton || !edges) {
            return false;
        }
        // Returning true keeps the press from the page, so the override is dropped first and is
        // gone whether or not the resize starts.
        show_cursor_for({});
        // Where the window system cannot resize (no window manager), the press stays the page's.
        return window_.startSystemResize(edges);
    }
    case QEvent::Leave:
        show_cursor_for({});
        return false;
    default:
        return false;
    }
}

void ResizeEdges::show_cursor_for(Qt::Edges edges) {
    // Overrides form a stack in Qt. Skipping equal edges and restoring before setting keeps at
    // most one entry of ours on it, for example when the pointer slides from the left edge into a
    // corner.
    if (edges == cursor_edges_) {
        return;
    }
    // The page sets its own cursor on the view all the time; only an override shows over it.
    if (cursor_edges_) {
        QGuiApplication::restoreOverrideCursor();
    }
    if (edges) {
        QGuiApplication::setOverrideCursor(cursor_for(edges));
    }
    cursor_edges_ = edges;
}

} // namespace zev::framework
