#pragma once

#include "Libraries/KRVRegionSelection/LayerTree.h"
#include "Libraries/KRVRegionSelection/OverlayView.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>

class WindowPicker;

// One screen of the window picker: the dimmed desktop and a thumbnail of every window on
// the screen, spread apart so that none overlaps another. Layers are in the view's y-up
// points (origin at the screen's bottom-left corner).
class WindowPickerView : public OverlayView {
public:
    WindowPickerView(const QRectF& frame, Platform::Clock& clock, qreal backingScale = 1);
    ~WindowPickerView() override;

    static constexpr std::chrono::milliseconds kFadeDuration{260};
    // The layers' own glide when their frames change.
    static constexpr std::chrono::milliseconds kMoveDuration{250};
    static constexpr qreal kDimmedOpacity = 0.2;
    // The spread layout gives up after this many steps, and every step pushes an
    // overlapping box at least kMinimumPush points: tiny windows beside a large one would
    // otherwise move a hundred-thousandth of a point per step while the overlay covers
    // every screen.
    static constexpr int kMaxSpreadSteps = 2000;
    static constexpr float kMinimumPush = 1;

    // OverlayView
    Layer* rootLayer() override { return &m_root; }
    void setChangeHandler(std::function<void(const QRegion&)> handler) override {
        m_changed = std::move(handler);
    }

    void setParentSelector(WindowPicker* selector) { m_parentSelector = selector; }
    void addWindowInfo(const WindowInfoRef& info);
    const QList<WindowInfoRef>& windowInfos() const { return m_windowInfos; }
    WindowInfoRef desktopWindowInfo() const { return m_desktopWindowInfo; }
    Layer* layerForWindowId(qint32 windowID) const { return m_windowIDsToLayers.value(windowID); }
    Layer* desktopLayer() const { return m_desktopWindowInfo ? layerForWindowId(0) : nullptr; }

    QRectF convertScreenRectToView(const QRectF& rect) const {
        return rect.translated(-m_frame.topLeft());
    }

    void setCursorLocation(const QPointF& viewPoint);
    Layer* getLayerAtPoint(const QPointF& viewPoint) const;
    // The window whose thumbnail lies under the point; -1 when none (the desktop never counts).
    qint64 idOfWindowAtPoint(const QPointF& viewPoint) const;
    Layer* hoverLayer() const { return m_hoverLayer; }
    bool trackCursor() const { return m_trackCursor; }
    void selectLayer(Layer* layer);
    void deselectLayer(Layer* layer);

    void animateOut();
    void animateIn();
    bool isAnimating() const;

    // The spread layout of boxes in global points, centred in a view of `viewSize`, in view
    // points, one per box in the same order. `steps` receives the explosion steps taken.
    static QList<QRectF> spreadLayout(const QList<QRectF>& boxes, const QSizeF& viewSize,
                                      int* steps = nullptr);
    QList<QRectF> calculateNewRects2() const;
    static bool anyBoxesOverlap(const QList<QRectF>& boxes);
    static QRectF boundingBoxOfRects(const QList<QRectF>& boxes);

private:
    void fadeOutDesktop();
    void fadeInDesktop();
    void animationDidStop(const QString& name);
    void moveLayersTo(const QList<QRectF>& targets);
    void changed();

    QRectF m_frame;
    Platform::Clock& m_clock;
    qreal m_backingScale;
    LayerAnimator m_animator;
    std::function<void(const QRegion&)> m_changed;
    Layer m_root{QStringLiteral("windowPickerView")};
    QList<WindowInfoRef> m_windowInfos;
    WindowInfoRef m_desktopWindowInfo;
    WindowPicker* m_parentSelector = nullptr;
    QHash<qint32, Layer*> m_windowIDsToLayers;
    Layer* m_hoverLayer = nullptr;
    bool m_trackCursor = false;
};
