#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"

#include <QApplication>
#include <QCursor>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char kOwnType[] = "application/x-test-cell";

// A grid's owner that records the moves asked of it; a drop of its type names the row written
// into it, or none when that row is not one of its items.
class Owner : public DragDroppableCollectionViewDelegate {
public:
    void collectionViewClickedItem(int, Qt::KeyboardModifiers) override {}
    QString dragType() const override { return QString::fromLatin1(kOwnType); }
    int draggedRow(const QMimeData* data, const QObject*) override {
        const int row = data->data(QString::fromLatin1(kOwnType)).toInt();
        return row >= 0 && row < rows ? row : -1;
    }
    void moveObjectToArrangedObjectIndex(int row, int index) override {
        moves.append({row, index});
    }
    int rows = 0;
    QList<QPair<int, int>> moves;
};

// The view with its drag handlers in reach, as the viewport hands them its events.
class View : public DragDroppableCollectionView {
public:
    using DragDroppableCollectionView::dragEnterEvent;
    using DragDroppableCollectionView::dragLeaveEvent;
    using DragDroppableCollectionView::dragMoveEvent;
    using DragDroppableCollectionView::dropEvent;
};

// Ten cells of 60 × 60 at a pitch of 80, four to a row, in a view 340 wide.
struct Grid {
    explicit Grid(int height = 400) {
        for (int i = 0; i < 10; ++i) {
            auto* item = new QStandardItem(QString::number(i));
            item->setSizeHint(QSize(60, 60));
            model.appendRow(item);
        }
        owner.rows = model.rowCount();
        view.setViewMode(QListView::IconMode);
        view.setMovement(QListView::Static);
        view.setGridSize(QSize(80, 80));
        view.setModel(&model);
        view.setDragDelegate(&owner);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(340, height);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    QRect cell(int row) const { return view.visualRect(model.index(row, 0)); }
    // Whether a drag carrying `row` under `type`, entering at `at`, is taken there as a move.
    bool dragOver(const QPoint& at, int row, const char* type = kOwnType) {
        data.clear();
        data.setData(QString::fromLatin1(type), QByteArray::number(row));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        view.dragEnterEvent(&enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        view.dragMoveEvent(&move);
        return move.isAccepted() && move.dropAction() == Qt::MoveAction;
    }
    bool drop(const QPoint& at, int row, const char* type = kOwnType) {
        data.clear();
        data.setData(QString::fromLatin1(type), QByteArray::number(row));
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        view.dropEvent(&drop);
        return drop.isAccepted();
    }
    // Pixels of the theme's blue in a column of the viewport.
    int blueIn(int x) {
        const QImage shot = view.viewport()->grab().toImage();
        const QColor blue = KRKThemeManager::sharedInstance().vistrelBlueColor();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            if (QColor(shot.pixel(x, y)) == blue)
                ++count;
        return count;
    }

    QStandardItemModel model;
    Owner owner;
    View view;
    QMimeData data;
};

} // namespace

TEST(DragDroppableCollectionView, APointGivesTheInsertionIndexOfTheCellUnderIt) {
    Grid grid;
    const QRect second = grid.cell(1), last = grid.cell(9);
    ASSERT_TRUE(second.isValid() && last.isValid());
    const struct {
        QPoint at;
        int index;
    } cases[] = {
        {second.topLeft() + QPoint(1, 10), 1},                                 // left edge
        {QPoint(second.x() + second.width() / 2, second.center().y()), 1},     // middle: before
        {QPoint(second.x() + second.width() / 2 + 1, second.center().y()), 2}, // right: after
        {second.bottomRight() - QPoint(1, 1), 2},
        {last.center() + QPoint(5, 0), 10}, // after the last cell
        {QPoint(last.right() + 40, last.center().y()), DragDroppableCollectionView::kNotFound},
        {QPoint(5, grid.view.viewport()->height() - 5), DragDroppableCollectionView::kNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.view.indexOfPoint(c.at), c.index) << c.at.x() << "," << c.at.y();
}

TEST(DragDroppableCollectionView, ItsOwnItemsDroppedMoveToTheIndexUnderThePointer) {
    Grid grid;
    const QRect third = grid.cell(2), last = grid.cell(9);
    const QPoint away(last.right() + 40, last.center().y());
    const struct {
        const char* what;
        QPoint at;
        int row;
        QList<QPair<int, int>> moves;
    } cases[] = {
        {"left half of the third cell", third.center() - QPoint(10, 0), 7, {{7, 2}}},
        {"right half of the third cell", third.center() + QPoint(10, 0), 0, {{0, 3}}},
        {"away from the cells: to the end", away, 1, {{1, 10}}},
        {"an identifier that names no item", third.center(), 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid.owner.moves.clear();
        EXPECT_TRUE(grid.dragOver(c.at, c.row));
        EXPECT_TRUE(grid.drop(c.at, c.row));
        EXPECT_EQ(grid.owner.moves, c.moves);
        EXPECT_EQ(grid.view.dragInProgressLocation(), -1) << "the drop ends the drag";
    }
    // Another type is not a reorder: no delegate takes it from elsewhere, so it is refused.
    grid.owner.moves.clear();
    EXPECT_FALSE(grid.dragOver(third.center(), 1, "text/plain"));
    EXPECT_FALSE(grid.drop(third.center(), 1, "text/plain"));
    EXPECT_TRUE(grid.owner.moves.isEmpty());
}

TEST(DragDroppableCollectionView, APinMarksTheInsertionIndexWhileTheDragIsOverTheView) {
    Grid grid;
    const QRect third = grid.cell(2), last = grid.cell(9);
    ASSERT_EQ(grid.blueIn(third.x() + 2), 0);
    // Before the third cell: a line down its left edge.
    ASSERT_TRUE(grid.dragOver(third.center() - QPoint(10, 0), 0));
    EXPECT_EQ(grid.view.dragInProgressLocation(), 2);
    EXPECT_GE(grid.blueIn(third.x() + 2), third.height() - 6);
    // After the last cell: along its right edge, and the left edge is clear again.
    ASSERT_TRUE(grid.dragOver(last.center() + QPoint(10, 0), 0));
    EXPECT_EQ(grid.view.dragInProgressLocation(), 10);
    EXPECT_EQ(grid.blueIn(third.x() + 2), 0);
    const int right = last.x() + last.width();
    EXPECT_GE(grid.blueIn(std::min(right, grid.view.viewport()->width() - 1)), last.height() - 6);
    // The drag leaves: no marker.
    QDragLeaveEvent leave;
    grid.view.dragLeaveEvent(&leave);
    EXPECT_EQ(grid.view.dragInProgressLocation(), -1);
    EXPECT_EQ(grid.blueIn(std::min(right, grid.view.viewport()->width() - 1)), 0);
}

TEST(DragDroppableCollectionView, ThePointerNearAnEdgeScrollsThatWayOnlyInsideTheViewsWidth) {
    Grid grid(150); // three rows of cells in room for under two
    QScrollBar* bar = grid.view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QRect inside = grid.view.viewport()->rect();
    const auto at = [&](int x, int y) {
        QCursor::setPos(grid.view.viewport()->mapToGlobal(QPoint(x, y)));
    };
    const struct {
        const char* where;
        QPoint pointer;
        int start;
        int direction; // -1 up, 0 not at all, 1 down
    } cases[] = {
        {"near the bottom", {inside.center().x(), inside.bottom() - 2}, 0, 1},
        {"below the view", {inside.center().x(), inside.bottom() + 30}, 0, 1},
        {"near the top", {inside.center().x(), inside.top() + 2}, bar->maximum(), -1},
        {"in the middle", inside.center(), 20, 0},
        {"below, but left of the view", {inside.left() - 5, inside.bottom() + 30}, 0, 0},
        {"below, but right of the view", {inside.right() + 5, inside.bottom() + 30}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        bar->setValue(std::min(c.start, bar->maximum()));
        const int before = bar->value();
        at(c.pointer.x(), c.pointer.y());
        grid.view.customAutoscroll();
        const int moved = bar->value() - before;
        EXPECT_EQ((moved > 0) - (moved < 0), c.direction) << moved;
    }
}
