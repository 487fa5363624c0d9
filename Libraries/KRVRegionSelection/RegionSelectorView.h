#pragma once

#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Libraries/KRVRegionSelection/LayerTree.h"
#include "Libraries/KRVRegionSelection/OverlayView.h"
#include "Platform/Core/ObserverToken.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QRegion>

#include <array>
#include <functional>

// What a view asks of the selector when its buttons are used.
class ScrollButtonHandlerProtocol {
public:
    virtual ~ScrollButtonHandlerProtocol() = default;
    virtual void scrollVertical() = 0;
    virtual void scrollHorizontal() = 0;
    virtual void scrollBoth() = 0;
    virtual void fullScreen() = 0;
    virtual void showFullScreenSelector() = 0;
};

// Everything one overlay shows on its screen, as a layer tree in the view's own y-up points
// (origin at the screen's bottom-left corner). It has no widget: the overlay window paints
// `rootLayer()`, and tests read the layers.
class RegionSelectorView : public OverlayView {
public:
    RegionSelectorView(const QRectF& frame, CaptureOptionsRef options, Platform::Clock& clock);
    ~RegionSelectorView() override;

    static constexpr qreal kHandleSize = 14;
    static constexpr qreal kMagnifierWidth = 104;
    static constexpr qreal kMagnifierHeight = 121;

    // The grey copy darkened by half that shows outside the selection; opaque RGB32 so each
    // paint is a plain copy.
    static QImage grayDarkenedCopy(const QImage& screen);
    // Buffers of these pixel sizes, their pages written once, for the next copies to fill:
    // made while a capture waits before its grab (any thread), so the copies after it pay no
    // page faults. Dropped by the next preparation or by dropPreparedCopies.
    static void prepareDarkenedCopies(const QList<QSize>& pixelSizes);
    static void dropPreparedCopies();

    Layer* rootLayer() override { return &m_root; }
    qreal windowScale() const { return m_scale; }
    QRectF bounds() const { return m_root.frame; }
    void setDelegate(ScrollButtonHandlerProtocol* delegate) { m_delegate = delegate; }
    CaptureOptionsRef captureOptions() const { return m_options; }
    void setCaptureOptions(CaptureOptionsRef options) { m_options = std::move(options); }
    // Called after every change with the part of the view to repaint, in the window's y-down
    // pixels: the old and the new place of every layer that changed, so a pointer move
    // repaints two thin crosshair strips and the magnifier, not the whole screen.
    void setChangeHandler(std::function<void(const QRegion&)> handler) override {
        m_changed = std::move(handler);
    }

    void setFullScreenImage(const QImage& image, qreal scale = 1);
    void setCursor(const QImage& cursor, const QPointF& location);
    void setSelectionRect(const QRectF& rect, bool animate, qint32 scrollDirection,
                          const QList<QRectF>& occlusionRects, bool aspectMode);
    QRectF selectionRect() const { return m_rectSelection; }
    qint32 scrollDirection() const { return m_scrollDirection; }
    QList<QRectF> occlusionRects() const { return m_occlusionRects; }
    void addSelectionLayerForRect(const QRectF& viewRect);
    void reset();

    // YES when the point is over a visible button (none are built yet, so NO).
    bool setCursorLocation(const QPointF& point);
    void setCurrentScreenLocation(const QPointF& p) { m_currentScreenLocation = p; }
    QPointF currentScreenLocation() const { return m_currentScreenLocation; }

    void hideCrosshairs(bool hide);
    bool crosshairsHidden() const { return m_crosshairsHidden; }
    void setMagnifierShowing(bool show);
    void showRegionTipLayer(bool show);
    void setModifiedVertCrosshairShowing(bool show);
    void setModifiedHorizCrosshairShowing(bool show);
    void fadeAccessories(bool fadeOut);
    void hideAllButtons();
    void hideScrollingButtons();
    void stopAnimations();
    void showAndPlaceFullScreenButton();
    // A click on a visible button runs its action on the delegate; true when one took it.
    bool pressButtonAtPoint(const QPointF& viewPoint) override;
    // The width a button needs for `title` drawn indented at `scale`.
    static qreal indentedTitleWidth(const QString& title, qreal scale);
    static bool shouldOccludeButtonWithRect(const QRectF& button, const QList<QRectF>& occlusions);
    // The scroll buttons: vertical, horizontal, both; and their tips.
    Layer* scrollButton(int i) const { return m_scrollButtons[size_t(i)]; }
    Layer* scrollTip(int i) const { return m_scrollTips[size_t(i)]; }
    Layer* fullScreenButton() const { return m_fullScreenButton; }
    static constexpr qreal kScrollArrowSize = 64; // the arrow artwork is 64 x 64 points
    void showReadyLayer(bool show);

    void mouseDown();
    void mouseUp();
    bool isMouseDown() const { return m_isMouseDown; }

    void customResetCursorRects();
    qint32 cursorRectIndexAtPt(const QPointF& viewPoint) const;
    const std::array<QRectF, 9>& cursorRects() const { return m_rectCursor; }

    bool shouldShowSnapGrid() const { return m_shouldShowSnapGrid; }
    void setShouldShowSnapGrid(bool show) { m_shouldShowSnapGrid = show; }
    void setSnapGrid(const QRectF& rect, const QSizeF& dimension);
    QRectF rawSnapGridRect() const { return m_rawSnapGridRect; }
    bool snapGridSnapped() const { return m_snapGridSnapped; }
    void setSnapGridSnapped(bool snapped);
    void showViewsSnapGrid();
    void clearViewsSnapGrid();

    // Layers, for the overlay's painting and for tests.
    Layer* background() const { return m_background; }
    Layer* selection() const { return m_selection; }
    Layer* marching() const { return m_marching; }
    Layer* handles() const { return m_handles; }
    Layer* crosshair() const { return m_crosshair; }
    Layer* magnifier() const { return m_magnifier; }
    Layer* magnifierContent() const { return m_magnifierContent; }
    Layer* magnifierLabel() const { return m_magnifierLabel; }
    Layer* regionTip() const { return m_regionTip; }
    Layer* aspectGuide() const { return m_aspect; }
    Layer* aspectLabel() const { return m_aspectLabel; }
    Layer* cursorLayer() const { return m_cursor; }
    FixedSizeLayer* readyPanel() const { return m_readyPanel; }
    Layer* micAudioStatusLayer() const { return m_micLine; }
    Layer* systemAudioStatusLayer() const { return m_systemLine; }
    Layer* hotkeyStatusLayer() const { return m_hotkeyLine; }

    static constexpr qreal kReadyPanelWidth = 480;
    static constexpr qreal kReadyPanelHeight = 214;
    QList<Layer*> finishedRegions() const { return m_regions; }

private:
    void placeAccessories();
    void buildReadyPanel();
    void handleShowingScrollingButtons(qint32 direction, const QRectF& rect,
                                       const QList<QRectF>& occlusions);
    bool setUpButtonTooltips(const QPointF& p);
    void beginBounce(int i);
    void placeReadyPanel();
    void updateMicLine();
    void updateSystemAudioLine();
    void changed();

    CaptureOptionsRef m_options;
    Platform::Clock& m_clock;
    LayerAnimator m_animator;
    ScrollButtonHandlerProtocol* m_delegate = nullptr;
    std::function<void(const QRegion&)> m_changed;
    struct Painted {
        QVector<QRectF> bounds; // y-up view points
        QRectF frame, contentsRect;
        qreal opacity = 1, dashPhase = 0, z = 0, lineWidth = 0;
        QString text;
        qint64 contentsKey = 0;
        bool operator==(const Painted&) const = default;
    };
    void diffAndReport();
    Platform::Timer m_diffTimer;
    void collectPainted(const Layer* layer, QPointF origin, qreal opacity,
                        std::vector<std::pair<const Layer*, Painted>>& out) const;
    std::vector<std::pair<const Layer*, Painted>> m_painted;
    bool m_everythingDirty = true;
    Layer m_root{QStringLiteral("view")};
    Layer* m_background = nullptr;
    Layer* m_selection = nullptr;
    Layer* m_marching = nullptr;
    Layer* m_handles = nullptr;
    Layer* m_crosshair = nullptr;
    Layer* m_horizontalLine = nullptr;
    Layer* m_verticalLine = nullptr;
    Layer* m_magnifier = nullptr;
    Layer* m_magnifierContent = nullptr;
    Layer* m_magnifierLabel = nullptr;
    Layer* m_regionTip = nullptr;
    Layer* m_aspect = nullptr;
    Layer* m_aspectLabel = nullptr;
    Layer* m_cursor = nullptr;
    FixedSizeLayer* m_readyPanel = nullptr;
    std::array<Layer*, 3> m_scrollButtons{};
    std::array<Layer*, 3> m_scrollTips{};
    Layer* m_fullScreenButton = nullptr;
    Layer* m_readyTitle = nullptr;
    Layer* m_micLine = nullptr;
    Layer* m_systemLine = nullptr;
    Layer* m_hotkeyLine = nullptr;
    bool m_readyWanted = false;
    std::vector<Platform::ObserverToken> m_observers;
    QList<Layer*> m_regions;
    QImage m_screenImage;
    qreal m_scale = 1;
    QRectF m_rectSelection;
    qint32 m_scrollDirection = 0;
    QList<QRectF> m_occlusionRects;
    QRectF m_aspectSnapGrid;
    QRectF m_rawSnapGridRect;
    std::array<QRectF, 9> m_rectCursor;
    QPointF m_currentScreenLocation;
    QPointF m_cursorLocation{-1e6, -1e6};
    bool m_shouldShowSnapGrid = false; // only a run that allows guides switches them on
    bool m_snapGridSnapped = false;
    bool m_isMouseDown = false;
    bool m_crosshairsHidden = false;
    bool m_magnifierWanted = true;
    bool m_tipWanted = true;
    bool m_fadingOut = false;
    float m_lineWidth = 4;
};
