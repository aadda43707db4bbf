#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <Qt>

class QWindow;

namespace zev::framework {

// Which edges of a window of `size` the point `pos` (window coordinates) grabs: within `margin`
// of an edge, both edges at a corner; none inside.
[[nodiscard]] Qt::Edges edges_at(QPoint pos, QSize size, int margin);

// The frameless window has no frame for the window manager to resize it by: a press within a few
// pixels of its edge starts the window system's own resize instead of reaching the page, and the
// pointer shows the resize cursor there.
class ResizeEdges final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMargin = 6; // logical pixels

    explicit ResizeEdges(QWindow &window);
    ~ResizeEdges() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void show_cursor_for(Qt::Edges edges);

    QWindow &window_;
    Qt::Edges cursor_edges_;
};

} // namespace zev::framework
