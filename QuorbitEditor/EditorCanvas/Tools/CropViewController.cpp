/*
 * Runs an interactive crop over the canvas. The controller hands mouse events to its current state
 * object, which calls back into the controller to draw a selection, pan or resize, and then
 * replaces itself with the next state. A press picks the gesture and its release leads back to
 * idle. The states share the crop's start and end points, while a resize works on a live rect that
 * reaches the canvas only on release. An overlay paints what the controller reports, and the
 * pop-over's Crop or Cancel takes the views down and then tells the image controller that the crop
 * has finished.
 */
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"

#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

} // namespace

// The tool.

CropTool::CropTool()
    : BaseTool(ShapeGraphic::ToolCrop, QStringLiteral("Crop"), localized("Crop"),
               localized("Crop Tool")) {
    setCursorBuilder(ToolCursorBuilder::cropCursor());
}

QString CropTool::tooltip() const {
    return localized("Remove unwanted areas from the edges of an image.");
}

QImage CropTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(QStringLiteral("editor-cropTool"), size);
}

// The frame's geometry.

QRectF CropMaskGeometry::frame() const {
    // The grid grown by the zoom's margin on each side. A press inside this frame pans, and the
    // pop-over is anchored to it, so a change of the margin affects both.
    const double m = margin(zoom);
    return gridBounds.adjusted(-m, -m, m, m);
}

// Canvas y grows upwards, so the top handles sit on the rect's bottom() and the bottom ones on its
// top(). A location outside the eight leaves the centre at the origin.
QRectF CropMaskGeometry::handleFrame(int location) const {
    const QRectF& g = gridBounds;
    QPointF centre;
    switch (location) {
    case kTopLeft:
        centre = {g.left(), g.bottom()};
        break;
    case kTop:
        centre = {g.center().x(), g.bottom()};
        break;
    case kTopRight:
        centre = {g.right(), g.bottom()};
        break;
    case kLeft:
        centre = {g.left(), g.center().y()};
        break;
    case kRight:
        centre = {g.right(), g.center().y()};
        break;
    case kBottomLeft:
        centre = {g.left(), g.top()};
        break;
    case kBottom:
        centre = {g.center().x(), g.top()};
        break;
    case kBottomRight:
        centre = {g.right(), g.top()};
        break;
    default:
        break;
    }
    // Dividing by the zoom keeps the square 8 points wide on the screen: at zoom 2 half is 2, so
    // the side is 4 canvas points, shown as 8. The zoom must not be zero, which maskGeometry
    // ensures.
    const double half = 4.0 / zoom;
    return QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
}

QRectF CropMaskGeometry::edgeZone(int location) const {
    // In canvas points y grows upwards: the rectangle's bottom() is its top edge.
    const QRectF& g = gridBounds;
    // The strip reaches 4 screen points to either side of the edge and runs its full length,
    // corners included. A corner location has no strip and gets an empty rect, which contains no
    // point.
    const double half = 4.0 / zoom;
    switch (location) {
    case kTop:
        return QRectF(g.left(), g.bottom() - half, g.width(), 2 * half);
    case kBottom:
        return QRectF(g.left(), g.top() - half, g.width(), 2 * half);
    case kLeft:
        return QRectF(g.left() - half, g.top(), 2 * half, g.height());
    case kRight:
        return QRectF(g.right() - half, g.top(), 2 * half, g.height());
    default:
        return {};
    }
}

// Handles are tried before edges because they overlap. With a grid from (0, 0) to (90, 60) at zoom
// 1, the point (2, 61) lies in the top edge's strip and also in the top left handle, and the
// handle must win or corners could hardly be grabbed. The loop relies on the locations being
// numbered 0 to 7. The answer is -1 when nothing is hit.
int CropMaskGeometry::locationAtPoint(const QPointF& point) const {
    for (int location = 0; location < 8; ++location)
        if (handleFrame(location).contains(point))
            return location;
    for (const int location : {kTop, kLeft, kBottom, kRight})
        if (edgeZone(location).contains(point))
            return location;
    return -1;
}

QList<QLineF> CropMaskGeometry::gridLines() const {
    const QRectF& g = gridBounds;
    QList<QLineF> lines;
    // Lines at the thirds: a grid 90 high gets horizontals 30 and 60 above its top(). The border
    // is not included; the overlay adds it when it paints.
    for (const double f : {1.0 / 3.0, 2.0 / 3.0})
        lines << QLineF(g.left(), g.top() + f * g.height(), g.right(), g.top() + f * g.height());
    for (const double f : {1.0 / 3.0, 2.0 / 3.0})
        lines << QLineF(g.left() + f * g.width(), g.top(), g.left() + f * g.width(), g.bottom());
    return lines;
}

// A corner passes one horizontal and one vertical test, an edge handle just one. Each moved side
// stops 1 short of the opposite side, so the rect never flips or collapses. With left at 10 and
// right at 50, dragging the left edge by 60 gives min(70, 49), which is 49, and a width of 1. The
// delta counts from the given rect, not from the previous step.
QRectF CropMaskGeometry::resized(const QRectF& rect, int location, const QPointF& delta) {
    double left = rect.left(), right = rect.right(), low = rect.top(), high = rect.bottom();
    if (location == kTopLeft || location == kLeft || location == kBottomLeft)
        left = std::min(left + delta.x(), right - 1);
    if (location == kTopRight || location == kRight || location == kBottomRight)
        right = std::max(right + delta.x(), left + 1);
    if (location == kTopLeft || location == kTop || location == kTopRight)
        high = std::max(high + delta.y(), low + 1);
    if (location == kBottomLeft || location == kBottom || location == kBottomRight)
        low = std::min(low + delta.y(), high - 1);
    return QRectF(QPointF(left, low), QPointF(right, high));
}

namespace {

// The five states.

class IdleCropState;
class SelectingRegionCropState;
class PanningRegionCropState;
class ResizingRegionCropState;

// The state type has to be complete where this is instantiated, so a handler that creates a state
// declared further down must be defined after it.
template <typename State> std::unique_ptr<CropState> make(CropViewController& delegate) {
    return std::make_unique<State>(delegate);
}

// The resting state between gestures: grid and pop-over are shown, the rubber band is not. It
// overrides the press alone, which chooses the next gesture.
class IdleCropState : public CropState {
public:
    using CropState::CropState;
    Kind kind() const override { return Kind::Idle; }
    void loadStateWithEvent(const CanvasInputEvent*) override {
        m_delegate.setSelectionViewHidden(true);
        m_delegate.setAuxViewHidden(false);
        m_delegate.setCropMaskViewHidden(false);
    }
    void handleMouseDownEvent(const CanvasInputEvent& event) override;
};

// Draws a new crop rectangle. The grid and the pop-over still belong to the old crop, so they are
// hidden until the release.
class SelectingRegionCropState : public CropState {
public:
    using CropState::CropState;
    Kind kind() const override { return Kind::SelectingRegion; }
    void loadStateWithEvent(const CanvasInputEvent*) override {
        m_delegate.setAuxViewHidden(true);
        m_delegate.setSelectionViewHidden(false);
        m_delegate.setCropMaskViewHidden(true);
    }
    void handleMouseDraggedEvent(const CanvasInputEvent& event) override {
        m_delegate.drawSelectionWithEvent(event);
        m_delegate.updateCropEndPointWithEvent(event);
    }
    void handleMouseUpEvent(const CanvasInputEvent& event) override {
        m_delegate.updateCropEndPointWithEvent(event);
        // The crop comes before the change to idle, because idle shows the pop-over again and
        // anchors it to the canvas rect, which must be the new one by then.
        m_delegate.cropToCurrentSelection();
        m_delegate.transitionToCropState(make<IdleCropState>(m_delegate), &event);
    }
};

// Moves the crop over the image. The drags do the moving; the release only closes the undo group.
class PanningRegionCropState : public CropState {
public:
    using CropState::CropState;
    Kind kind() const override { return Kind::PanningRegion; }
    void loadStateWithEvent(const CanvasInputEvent* event) override {
        if (event)
            m_delegate.startPan(*event);
        m_delegate.setAuxViewHidden(false);
        m_delegate.setCropMaskViewHidden(false);
        m_delegate.setClosedHandCursor();
    }
    void handleMouseDraggedEvent(const CanvasInputEvent& event) override {
        m_delegate.setClosedHandCursor();
        m_delegate.panCanvasRectWithEvent(event, false);
    }
    void handleMouseUpEvent(const CanvasInputEvent& event) override {
        m_delegate.panCanvasRectWithEvent(event, true);
        m_delegate.transitionToCropState(make<IdleCropState>(m_delegate), &event);
    }
};

// Changes no view on loading: both states that lead here already show the grid and the pop-over,
// and these stay up during the resize.
class ResizingRegionCropState : public CropState {
public:
    using CropState::CropState;
    Kind kind() const override { return Kind::ResizingRegion; }
    void loadStateWithEvent(const CanvasInputEvent* event) override {
        if (event)
            m_delegate.startResize(*event);
    }
    void handleMouseDraggedEvent(const CanvasInputEvent& event) override {
        m_delegate.resizeCanvasWithEvent(event, false);
    }
    // The release ends the resize with one change of the canvas; a release without a drag
    // changes nothing.
    void handleMouseUpEvent(const CanvasInputEvent& event) override {
        m_delegate.resizeCanvasWithEvent(event, true);
        m_delegate.transitionToCropState(make<IdleCropState>(m_delegate), &event);
    }
};

// The state before the first press. It shows the rubber band along with the grid, since the
// controller starts with the selection set to the initial rect.
class InitialSelectionCropState : public CropState {
public:
    using CropState::CropState;
    Kind kind() const override { return Kind::InitialSelection; }
    void loadStateWithEvent(const CanvasInputEvent*) override {
        m_delegate.setSelectionViewHidden(false);
        m_delegate.setAuxViewHidden(false);
        m_delegate.setCropMaskViewHidden(false);
    }
    // It never pans: a drag inside the canvas draws the first crop rectangle.
    void handleMouseDownEvent(const CanvasInputEvent& event) override {
        // Start and end are both set to the press, so the band grows from that point and not from
        // a corner of the initial rect.
        m_delegate.updateCropStartPointWithEvent(event);
        m_delegate.updateCropEndPointWithEvent(event);
        if (m_delegate.hitTestResizingControlsWithEvent(event))
            m_delegate.transitionToCropState(make<ResizingRegionCropState>(m_delegate), &event);
        else
            m_delegate.transitionToCropState(make<SelectingRegionCropState>(m_delegate), &event);
    }
    void handleMouseDraggedEvent(const CanvasInputEvent& event) override {
        m_delegate.drawSelectionWithEvent(event);
        m_delegate.updateCropEndPointWithEvent(event);
    }
    void handleMouseUpEvent(const CanvasInputEvent& event) override {
        m_delegate.updateCropEndPointWithEvent(event);
        m_delegate.cropToCurrentSelection();
        m_delegate.transitionToCropState(make<IdleCropState>(m_delegate), &event);
    }
};

// Defined down here because it creates states whose classes follow that of the idle one. Resizing
// is tested first: handles and edge strips reach inside the frame, so testing for a pan first
// would swallow presses meant for them.
void IdleCropState::handleMouseDownEvent(const CanvasInputEvent& event) {
    // The mask test reads the crop start point, so the press has to be stored there before asking.
    // When the press turns out to be a pan, the former start is put back, because a pan draws no
    // selection.
    const QPointF remembered = m_delegate.cropStartPoint();
    m_delegate.updateCropStartPointWithEvent(event);
    if (m_delegate.hitTestResizingControlsWithEvent(event)) {
        m_delegate.transitionToCropState(make<ResizingRegionCropState>(m_delegate), &event);
    } else if (m_delegate.cropStartPointIsInCropMaskView()) {
        m_delegate.setCropStartPoint(remembered);
        m_delegate.transitionToCropState(make<PanningRegionCropState>(m_delegate), &event);
    } else {
        m_delegate.updateCropEndPointWithEvent(event);
        m_delegate.transitionToCropState(make<SelectingRegionCropState>(m_delegate), &event);
    }
}

// The views over the canvas: the grid and handles, the rubber band. They take no input; the
// canvas view hands its events to the controller.
class CropOverlay : public QWidget {
public:
    // The overlay is a child of the canvas view and keeps a plain reference to the controller, so
    // it must be gone before the controller is; tearDownViews deletes it.
    CropOverlay(EditorImageView* view, CropViewController& controller)
        : QWidget(view), m_view(view), m_controller(controller) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(view->rect());
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Follows the canvas view's size, which may have changed since the last paint.
        setGeometry(m_view->rect());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The geometry is in canvas points, so both ends are converted to widget points before
        // drawing.
        const auto widgetLine = [&](const QLineF& line) {
            return QLineF(m_view->widgetPointForViewPoint(line.p1()),
                          m_view->widgetPointForViewPoint(line.p2()));
        };
        if (m_controller.gridShown()) {
            const CropMaskGeometry geometry = m_controller.maskGeometry();
            QList<QLineF> lines = geometry.gridLines();
            const QRectF g = geometry.gridBounds;
            lines << QLineF(g.topLeft(), g.topRight()) << QLineF(g.topRight(), g.bottomRight())
                  << QLineF(g.bottomRight(), g.bottomLeft()) << QLineF(g.bottomLeft(), g.topLeft());
            // Solid black goes down for the whole set of lines before the white dashes, 4 on and 4
            // off, so the grid stays visible on light and dark images alike and no black line
            // covers earlier dashes.
            for (const bool dotted : {false, true}) {
                QPen pen(dotted ? Qt::white : Qt::black, 1);
                if (dotted)
                    pen.setDashPattern({4, 4});
                painter.setPen(pen);
                for (const QLineF& line : lines)
                    painter.drawLine(widgetLine(line));
            }
            // The theme may have no valid blue; the handles then use a fixed one.
            const QColor blue = KRKThemeManager::sharedInstance().vistrelBlueColor();
            for (int location = 0; location < 8; ++location)
                painter.fillRect(m_view->widgetRectForViewRect(geometry.handleFrame(location)),
                                 blue.isValid() ? blue : QColor(20, 110, 230));
        }
        if (m_controller.selectionShown()) {
            // The band is painted in the same two passes as the grid, black and then white dashes.
            const QRectF band = m_view->widgetRectForViewRect(m_controller.selectionRect());
            painter.setPen(QPen(Qt::black, 1));
            painter.drawRect(band);
            QPen white(Qt::white, 1);
            white.setDashPattern({4, 4});
            painter.setPen(white);
            painter.drawRect(band);
        }
    }

private:
    EditorImageView* m_view;
    CropViewController& m_controller;
};

// The pop-over's content: Crop (the default, so Return crops) and Cancel.
class CropAuxiliaryViewController : public QWidget {
public:
    explicit CropAuxiliaryViewController(CropViewController& delegate) : m_delegate(delegate) {
        setObjectName(QStringLiteral("CropAuxiliaryViewController"));
        auto* cancel = new QPushButton(localized("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        auto* crop = new QPushButton(localized("Crop"), this);
        crop->setObjectName(QStringLiteral("cropButton"));
        crop->setDefault(true);
        auto* row = new QHBoxLayout(this);
        row->addWidget(cancel);
        row->addWidget(crop);
        connect(crop, &QPushButton::clicked, this,
                [this] { m_delegate.cropAuxViewControllerApplyDestructiveCrop(); });
        connect(cancel, &QPushButton::clicked, this,
                [this] { m_delegate.cropAuxViewControllerCancelCrop(); });
        adjustSize();
    }

protected:
    // Serves the keys while the pop-over itself has the focus. Keys other than these go on to
    // QWidget.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_delegate.cropAuxViewControllerApplyDestructiveCrop();
        else if (event->key() == Qt::Key_Escape)
            m_delegate.cropAuxViewControllerCancelCrop();
        else
            QWidget::keyPressEvent(event);
    }

private:
    CropViewController& m_delegate;
};

} // namespace

// The controller.

CropViewController::CropViewController(CanvasViewProtocol* view, ImageController& delegate)
    : m_view(view),
      m_delegate(std::static_pointer_cast<ImageController>(delegate.shared_from_this())) {}

// The image controller must already be owned by a shared_ptr, since the constructor takes its
// reference through shared_from_this. A view that is not an EditorImageView gets no overlay and no
// pop-over, but the crop still works. The first state is loaded before returning, which is why the
// mouse methods use the state without a test.
std::unique_ptr<CropViewController>
CropViewController::controllerWithEditorImageView(CanvasViewProtocol* view, const QRectF& initial,
                                                  ImageController& delegate) {
    std::unique_ptr<CropViewController> controller(new CropViewController(view, delegate));
    controller->m_cropStart = initial.topLeft();
    controller->m_cropEnd = initial.bottomRight();
    if (auto* widget = dynamic_cast<EditorImageView*>(view))
        controller->m_overlay = new CropOverlay(widget, *controller);
    controller->transitionToCropState(std::make_unique<InitialSelectionCropState>(*controller),
                                      nullptr);
    return controller;
}

// The overlay and the pop-over's content refer back to this object, so they are taken down before
// its members go.
CropViewController::~CropViewController() {
    tearDownViews();
}

void CropViewController::mouseDown(const CanvasInputEvent& event) {
    m_state->handleMouseDownEvent(event);
}

void CropViewController::mouseDragged(const CanvasInputEvent& event) {
    m_state->handleMouseDraggedEvent(event);
    // Repainted after the state has moved its points, so the overlay shows this drag and not the
    // last one.
    updateViews();
    if (m_view)
        m_view->autoscroll(event.location);
}

void CropViewController::mouseUp(const CanvasInputEvent& event) {
    m_state->handleMouseUpEvent(event);
}

// False until the first press has replaced the initial state, and also while there is no state.
bool CropViewController::canPan() const {
    return m_state && m_state->kind() != CropState::Kind::InitialSelection;
}

CropMaskGeometry CropViewController::maskGeometry() const {
    CropMaskGeometry geometry;
    const auto delegate = m_delegate.lock();
    // During a resize the live rect stands in for the canvas rect, so grid, handles and hit tests
    // follow the drag while the canvas itself is unchanged. With the image controller gone the
    // grid is empty.
    geometry.gridBounds = m_liveRect ? *m_liveRect : (delegate ? delegate->canvasRect() : QRectF());
    // The zoom the canvas shows now: handles and zones keep their size on the screen.
    geometry.zoom = m_view && m_view->zoomLevel() > 0 ? m_view->zoomLevel() : 1.0;
    return geometry;
}

// The two points may lie in any order, so a drag in either direction works. Sizes are rounded up
// and the origin is not: from (50.2, 40) to (10, 10.5) the rect starts at (10, 10.5) and is 41
// wide (from 40.2) and 30 high (from 29.5).
QRectF CropViewController::currentCropRect() const {
    const QPointF a = m_cropStart, b = m_cropEnd;
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                  std::ceil(std::abs(a.x() - b.x())), std::ceil(std::abs(a.y() - b.y())));
}

QRectF CropViewController::selectionRect() const {
    return m_selectionShown ? currentCropRect() : QRectF();
}

void CropViewController::setSelectionViewHidden(bool hidden) {
    m_selectionShown = !hidden;
    updateViews();
}

void CropViewController::setCropMaskViewHidden(bool hidden) {
    m_gridShown = !hidden;
    updateViews();
}

// Showing an open pop-over again does not rebuild it but anchors it anew, which canvasRectChanged
// relies on. Hiding closes it and drops the pointer, so the next show builds a fresh one. The flag
// is set even when the view can't carry a pop-over.
void CropViewController::setAuxViewHidden(bool hidden) {
    m_popoverShown = !hidden;
    auto* widget = dynamic_cast<EditorImageView*>(m_view);
    if (hidden || !widget) {
        if (m_popover)
            m_popover->close();
        m_popover = nullptr;
        return;
    }
    if (!m_popover) {
        m_popover = KRKPopover::popoverForViewController(new CropAuxiliaryViewController(*this),
                                                         KRKPopover::Behavior::ApplicationDefined);
    }
    // Below the crop rectangle, in the canvas view's own coordinates.
    const QRect below =
        widget->widgetRectForViewRect(maskGeometry().frame()).toAlignedRect() & widget->rect();
    // The anchor was cut to the visible part of the view. If the crop is scrolled out entirely,
    // nothing is left of it and the whole view serves as the anchor.
    m_popover->showRelativeToRect(below.isEmpty() ? widget->rect() : below, widget,
                                  KRKPopover::Edge::MinY);
    // The canvas keeps the keyboard: Return and Escape reach the crop through it.
    widget->setFocus(Qt::OtherFocusReason);
}

void CropViewController::drawSelectionWithEvent(const CanvasInputEvent& event) {
    m_cropEnd = event.location;
    updateViews();
}

bool CropViewController::hitTestResizingControlsWithEvent(const CanvasInputEvent& event) const {
    return maskGeometry().locationAtPoint(event.location) >= 0;
}

bool CropViewController::cropStartPointIsInCropMaskView() const {
    return maskGeometry().frame().contains(m_cropStart);
}

// The path a pan takes. A rect under 2 in either direction is ignored and the present crop stays.
void CropViewController::cropToRect(const QRectF& rect) {
    if (rect.width() < 2 || rect.height() < 2)
        return;
    if (const auto delegate = m_delegate.lock())
        delegate->nonDestructiveCropToRect(rect);
    updateViews();
}

void CropViewController::cropToCurrentSelection() {
    const auto delegate = m_delegate.lock();
    const QRectF r = currentCropRect();
    // A click without a drag gives a 0 by 0 selection and leaves the crop alone. The test sees the
    // rounded size, so a drag of 1.2 counts as 2 and passes. An unchanged rect is dropped as well,
    // so the canvas is not set for nothing.
    if (!delegate || r == delegate->canvasRect() || r.width() < 2 || r.height() < 2)
        return;
    delegate->setCanvasRect(r);
    updateViews();
}

// Clears only the flag. The undo group is opened at the first drag, so a click without movement
// leaves no empty step behind.
void CropViewController::startPan(const CanvasInputEvent& event) {
    (void)event;
    m_panGroupOpen = false;
}

// With registerUndo false the crop moves by the event's motion; with true nothing moves and the
// group opened by the first drag is closed.
void CropViewController::panCanvasRectWithEvent(const CanvasInputEvent& event, bool registerUndo) {
    const auto delegate = m_delegate.lock();
    Platform::UndoManager* undo = delegate ? delegate->undoManager() : nullptr;
    if (!delegate)
        return;
    // Opens a group once per pan, and only when none is open at all. Inside an outer group the
    // moves simply join it, and the flag stays false so the release won't close a group this pan
    // doesn't own.
    if (!registerUndo && undo && !m_panGroupOpen && undo->groupingLevel() == 0) {
        // The whole pan is one step.
        m_panGroupedByEvent = undo->groupsByEvent();
        undo->setGroupsByEvent(false);
        undo->beginUndoGrouping();
        m_panGroupOpen = true;
        m_view->setCursorRectsEnabled(false);
    }
    if (!registerUndo) {
        // Window points, applied as canvas points; the event's motion is x right, y down.
        const double zoom = m_view && m_view->zoomLevel() > 0 ? m_view->zoomLevel() : 1.0;
        const QPointF delta(event.delta.x() * zoom, -event.delta.y() * zoom);
        // The rect moves against the hand so that the picture seems to follow it. At zoom 1 a
        // motion of (3, 4), right and down, gives a delta of (3, -4), and the rect moves by (-3,
        // 4).
        cropToRect(delegate->canvasRect().translated(-delta));
    }
    if (registerUndo && m_panGroupOpen && undo) {
        undo->endUndoGrouping();
        undo->setGroupsByEvent(m_panGroupedByEvent);
        m_panGroupOpen = false;
        m_view->setCursorRectsEnabled(true);
    }
}

// Fixes the handle, the rect and the press point for the whole gesture. Measuring each drag from
// these keeps the limits in resized from adding up over many small steps. With the live rect
// cleared, a release without a drag has nothing to apply.
void CropViewController::startResize(const CanvasInputEvent& event) {
    const CropMaskGeometry geometry = maskGeometry();
    m_resizeLocation = geometry.locationAtPoint(event.location);
    m_resizeStartRect = geometry.gridBounds;
    m_resizeStartPoint = event.location;
    m_liveRect.reset();
}

void CropViewController::resizeCanvasWithEvent(const CanvasInputEvent& event, bool finished) {
    const auto delegate = m_delegate.lock();
    if (!delegate || m_resizeLocation < 0)
        return;
    if (!finished) {
        // With the right edge at 100 pressed at (100, 60) and dragged to (130, 62), the delta is
        // (30, 2): the edge goes to 130 and the vertical part is ignored.
        m_liveRect = CropMaskGeometry::resized(m_resizeStartRect, m_resizeLocation,
                                               event.location - m_resizeStartPoint);
        updateViews();
        return;
    }
    // The live rect is copied and cleared before the canvas is set, so maskGeometry already reads
    // the canvas's own rect while that change runs. The location of -1 makes further calls return
    // early until startResize runs again.
    const std::optional<QRectF> target = m_liveRect;
    m_liveRect.reset();
    m_resizeLocation = -1;
    if (target && *target != delegate->canvasRect())
        delegate->setCanvasRect(*target);
    updateViews();
}

// There is one slot for the retired state, so a handler may make one transition and should do it
// last; a second in the same handler would destroy the state still running. The event is null for
// the first state, and states that read it on loading test for that.
void CropViewController::transitionToCropState(std::unique_ptr<CropState> state,
                                               const CanvasInputEvent* event) {
    // The old state may be the caller: it goes at the next transition, after it returned.
    m_retired = std::move(m_state);
    m_state = std::move(state);
    m_state->loadStateWithEvent(event);
    updateViews();
}

void CropViewController::setClosedHandCursor() {
    if (m_view)
        m_view->setCanvasCursor(CanvasCursor::closedHand());
}

// Moves an open pop-over along with the crop. One that is hidden, as while a selection is drawn,
// stays hidden.
void CropViewController::canvasRectChanged() {
    if (m_popoverShown && m_popover)
        setAuxViewHidden(false);
    updateViews();
}

void CropViewController::updateViews() {
    // There is no overlay for other kinds of view or after tearDownViews, and then there is
    // nothing to repaint.
    if (m_overlay)
        m_overlay->update();
}

// The image controller is held in a local pointer for the whole call, and no member is used after
// cropFinished, which leaves it free to drop this object there. Keep that order when adding steps.
void CropViewController::cropAuxViewControllerApplyDestructiveCrop() {
    const auto delegate = m_delegate.lock();
    tearDownViews();
    if (delegate) {
        delegate->destructiveCrop();
        delegate->cropFinished();
    }
}

void CropViewController::cropAuxViewControllerCancelCrop() {
    const auto delegate = m_delegate.lock();
    cancel();
    if (delegate)
        delegate->cropFinished();
}

// Puts back the crop from before the session and does not report cropFinished; the pop-over's
// Cancel adds that itself. The views go last, since a canvas change while the pop-over is shown
// would anchor it again.
void CropViewController::cancel() {
    if (const auto delegate = m_delegate.lock())
        delegate->nonDestructiveCropToRect(delegate->originalCropRect());
    tearDownViews();
}

// May run more than once, for instance on Crop and again in the destructor: the pointers are null
// by then and deleting null does nothing. Clearing the flag keeps a later canvasRectChanged from
// opening the pop-over again.
void CropViewController::tearDownViews() {
    if (m_popover)
        m_popover->close();
    m_popover = nullptr;
    m_popoverShown = false;
    delete m_overlay.data();
    m_overlay = nullptr;
}
