#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <functional>

// A one-column list of equal rows with a tag-shaped highlight that follows the mouse.
// Rows are counted from the top.
class HoverMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNotFound = -1;

    explicit HoverMatrix(QWidget* parent = nullptr);

    // The decorated matrix: its row count, cell size and selected row.
    void configureWithMatrix(int rowCount, const QSizeF& cellSize, int selectedRow = 0);
    int rowCount() const { return m_rows; }
    int selectedRow() const { return m_selectedRow; }
    // The row under a point in the view's own (y-down) coordinates, or kNotFound.
    int indexOfCellForMousePoint(const QPointF& point) const;
    void setSelectedRow(int row, bool animated);
    QRectF highlightFrame() const;

    // Rounded on the left, pointed on the right; open.
    static QPainterPath newPathForRoundedRect(const QRectF& rect, double radius);

    std::function<void(int row)> mouseDidEnterCellHandler;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_rows = 0;
    QSizeF m_cellSize;
    int m_selectedRow = 0;
    int m_hoverRow = kNotFound;
};
