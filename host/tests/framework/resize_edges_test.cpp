/*
 * Checks which window edges a pointer position grabs for resizing, from a table of positions in
 * one window of 1200 by 800.
 */
#include "framework/resize_edges.h"

#include <gtest/gtest.h>

namespace {

using zev::framework::edges_at;

TEST(ResizeEdges, GrabTheEdgesWithinTheMarginAndBothAtCorners) {
    const QSize size(1200, 800);
    const struct {
        QPoint pos;
        Qt::Edges edges;
    } cases[] = {
        {{600, 400}, {}},
        {{6, 400}, {}}, // just inside the margin's end
        {{5, 400}, Qt::LeftEdge},
        {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
        {{1199, 400}, Qt::RightEdge},
        {{1194, 400}, Qt::RightEdge},
        {{1193, 400}, {}},
        {{600, 799}, Qt::BottomEdge},
        {{1199, 799}, Qt::RightEdge | Qt::BottomEdge},
        {{2, 797}, Qt::LeftEdge | Qt::BottomEdge},
        {{1197, 3}, Qt::RightEdge | Qt::TopEdge},
        {{-1, 400}, {}}, // outside the window
        {{1200, 400}, {}},
    };
    for (const auto &c : cases) {
        // With a margin of 6, x from 0 to 5 grabs the left edge and x from 1194 to 1199 the right,
        // so both bands are six pixels wide.
        EXPECT_EQ(edges_at(c.pos, size, 6), c.edges) << c.pos.x() << "," << c.pos.y();
    }
}

} // namespace
