#pragma once

#include "QuorbitEditor/EditorCanvas/CanvasCursor.h"

#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class EditorImageView;
class ImageController;

// What the canvas view's mask slot answers: the overlay that frames the canvas, offers the
// resize cursors at its edges and resizes it by a drag.
class CanvasMaskProtocol {
public:
    virtual ~CanvasMaskProtocol() = default;
    // Rectangles and points in canvas points, y up.
    virtual void setCanvasRect(const QRectF& rect) = 0;
    virtual void setZoomLevel(double zoom) = 0;
    // The canvas rectangle the overlay shows now (while a resize runs, the resized one).
    virtual QRectF boundingBox() const = 0;
    virtual CanvasCursor cursorForLocation(const QPointF& point) const = 0;
};

// The canvas resize overlay: outside the canvas the theme's canvas colour at 0.8 over what
// lies there, the outline and knob circles, and the eight knobs and four edges by which a
// drag resizes the canvas. Knobs go from the lower-left corner up the left side: 0 lower-left,
// 1 left middle, 2 upper-left, 3 top middle, 4 upper-right, 5 right middle, 6 lower-right,
// 7 bottom middle; a knob's square is 2t wide, t being 5 screen points.
class CanvasMaskView : public QWidget, public CanvasMaskProtocol {
public:
    // Over the canvas view when there is one (the editor); without one only the geometry.
    CanvasMaskView(EditorImageView* view, ImageController& controller);
    ~CanvasMaskView() override;

    void setCanvasRect(const QRectF& rect) override;
    void setZoomLevel(double zoom) override;
    QRectF boundingBox() const override { return m_live ? *m_live : m_canvasRect; }
    CanvasCursor cursorForLocation(const QPointF& point) const override;

    double tolerance() const { return 5.0 / m_zoom; }
    QPointF knobPoint(int knob) const;
    QRectF knobSquare(int knob) const;
    // "left", "top", "right", "bottom": bands 2t thick just outside each edge, between the
    // corner knobs.
    QRectF lineRect(const QString& side) const;
    // The knob a press at the point drags: a knob square first, then the edge bands (the
    // middle knob of their edge); -1 for none, and for every point inside the canvas.
    int knobForPoint(const QPointF& point) const;
    // The rectangle after the knob moved by the delta (at least one point each way).
    static QRectF resized(const QRectF& rect, int knob, const QPointF& delta);

    // A resize in progress: the overlay shows the rectangle and its size beside the pointer.
    void setLiveRect(const std::optional<QRectF>& rect, const QPointF& pointer = {});
    // "650 x 480" while a resize runs; empty otherwise.
    QString sizeLabelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorImageView* m_view;
    ImageController& m_controller;
    QRectF m_canvasRect;
    double m_zoom = 1.0;
    std::optional<QRectF> m_live;
    QPointer<QLabel> m_sizeLabel;
};
