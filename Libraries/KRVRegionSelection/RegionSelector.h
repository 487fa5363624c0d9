/*
 * Turns mouse, key and pointer-poll input into a chosen screen, window, region or menu outline,
 * and declares the strategy objects that carry such a choice to the SelectionProtocol delegate.
 * Overlay events enter through the protected overlay overrides, which run the public handlers
 * inside guarded; handlers and polling callbacks then work on the same press, snap and selection
 * members. A selector has to come from create, may be given menu and cursor data next, and opens
 * with startSelecting or startModifyingRect. Once a region exists, the post-selection controller
 * acts on it through the PostSelectionDelegate overrides and the scroll buttons through
 * ScrollButtonHandlerProtocol.
 */
#pragma once

#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"
#include "Libraries/KRVRegionSelection/MultiScreenWindowManager.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"

#include <QImage>
#include <QPainterPath>
#include <QStringList>

#include <memory>

namespace Platform::Accessibility {
// A name is enough for the unique_ptr member m_probe, but its deletion needs the complete type, so
// ~RegionSelector has to be defined in a source file that includes the probe's header.
class AccessibilityProbe;
}

class RegionSelector;

// How a finished result leaves the selector: at once (one region), or collected while
// Command is held (several regions).
class SelectionCompletionStrategy {
public:
    // Both pointers are kept without ownership, so the selector and the delegate have to outlive
    // the strategy.
    SelectionCompletionStrategy(RegionSelector* selector, SelectionProtocol* delegate)
        : m_selector(selector), m_delegate(delegate) {}
    // Virtual because the selector holds its strategy through a unique_ptr to this base class.
    virtual ~SelectionCompletionStrategy() = default;
    virtual void screenSelected(quint64 index) = 0;
    // Neither this nor menusSelectedWithPath is overridden by the two strategies below, so
    // scrolling areas and menus leave the selector the same way in single and multi-region mode.
    virtual void scrollingAreaSelected(qint32 windowID, const AccessibilityElementRef& area,
                                       qint32 direction);
    virtual void regionSelectedWithRect(const QRectF& rect) = 0;
    virtual void menusSelectedWithPath(const QPainterPath& path);
    virtual void windowSelected(const WindowInfoRef& window) = 0;
    // Ask this before handing over a list: where the answer is false, multipleRegionsSelected has
    // an empty body and the rectangles would be dropped without a word.
    virtual bool answersMultipleRegionsSelected() const { return false; }
    virtual void multipleRegionsSelected(const QList<QRectF>&) {}

protected:
    RegionSelector* m_selector;
    SelectionProtocol* m_delegate;
};

class SingleRegionSelectionCompletion : public SelectionCompletionStrategy {
public:
    using SelectionCompletionStrategy::SelectionCompletionStrategy;
    void screenSelected(quint64 index) override;
    void regionSelectedWithRect(const QRectF& rect) override;
    void windowSelected(const WindowInfoRef& window) override;
};

class MultiRegionCompletionStrategy : public SelectionCompletionStrategy {
public:
    using SelectionCompletionStrategy::SelectionCompletionStrategy;
    void screenSelected(quint64 index) override;
    void regionSelectedWithRect(const QRectF& rect) override;
    void windowSelected(const WindowInfoRef& window) override;
    // Has to stay paired with the override of multipleRegionsSelected below; one without the other
    // would lose the collected regions.
    bool answersMultipleRegionsSelected() const override { return true; }
    void multipleRegionsSelected(const QList<QRectF>& rects) override;
    static QRectF unionRects(const QList<QRectF>& rects);
};

// The interactive selection over the frozen screens: window detection, drawing, moving and
// resizing with eight handles, keys, multi-region selection and the post-selection step.
class RegionSelector : public MultiScreenWindowManager,
                       public ScrollButtonHandlerProtocol,
                       public PostSelectionDelegate {
public:
    // None when the parent, the images or the window list is missing (an empty window list
    // is logged as the programming error it is).
    static std::unique_ptr<RegionSelector>
    create(SelectionProtocol* parent, const QList<QImage>& screenImages,
           const QList<WindowInfoRef>& windowInfos, CaptureOptionsRef options,
           const Environment& environment, Platform::Error* error = nullptr);
    ~RegionSelector() override;

    static void registerDefaults();

    // No field of this class stores a State, so there is no single variable to assign when the
    // phase changes; the flags further down have to be kept in step instead.
    enum class State { Detecting, Pressed, Drawing, Adjusting, Ended };
    State state() const;

    // False with an error when the overlay cannot be shown or the input cannot be grabbed;
    // nothing is left grabbed or hidden then.
    bool startSelecting(Platform::Error* error = nullptr);
    // The rectangle may be null: RegionSelectorController::startFullScreenCapture passes the first
    // screen's frame, or an empty QRectF when no screen is known.
    bool startModifyingRect(const QRectF& rect, Platform::Error* error = nullptr);
    // The controller sets this after create and before the start call, and only when the options
    // ask for the surrounding menus; otherwise the path stays empty.
    void setMenuPath(const QPainterPath& path) { m_menuPath = path; }
    // Image and position are handed over together between create and the start call. The image may
    // be null when the controller was given none.
    void setCursorImage(const QImage& image) { m_cursorImage = image; }
    void setCursorPosition(const QPointF& p) { m_cursorPosition = p; }

    void mouseDown(const SelectorEvent& event);
    void mouseDragged(const SelectorEvent& event);
    void mouseUp(const SelectorEvent& event);
    void rightMouseUp(const SelectorEvent& event);
    void keyDown(const SelectorEvent& event);
    void flagsChanged(const SelectorEvent& event);

    // The selector can outlive its own end: the controller parks a used one and destroys it later,
    // so hasEnded stays a meaningful question after this.
    void endSelecting();
    void endSelectingAndExit();

    // PostSelectionDelegate
    void select() override;
    void setRectCurrentSelection(const QRectF& rect) override;
    void redoSelection() override;
    void cancelSelection() override;
    QRectF currentSelectionRect() const override { return m_currentSelectionRect; }
    void beginPostSelection() override;
    void startPostSelection();
    // The preset sizes the post controller offers, for the screen where the drag began.
    QStringList presetSizes() const override;
    void selectPresetSize(const QString& label) override;
    void setCaptureOptions(const CaptureOptionsRef& options) override;
    void setPostController(SelectionPostController* controller) override;

    // ScrollButtonHandlerProtocol
    void scrollVertical() override;
    void scrollHorizontal() override;
    void scrollBoth() override;
    // D over a window whose tree offers no scrolling area: its client area, by the wheel.
    void scrollWindowUnderPointer();
    void fullScreen() override;
    void showFullScreenSelector() override;

    void toggleMagnifier();
    void setMagnifierShow(bool show);
    void toggleAspectGrids();
    void setAspectGridsShow(bool show);

    // Multi-region selection.
    void enterMultiRegionSelection();
    void addSelectionRect(const QRectF& rect);
    void endMultiRegionSelection();
    // False while the button is down, so a region still being drawn can be completed and collected
    // before the mode ends; it turns true once m_mouseDown is cleared.
    bool shouldEndMultiRegionSelection() const { return m_doMultipleSelection && !m_mouseDown; }
    // A reference to the live list, so a caller that holds it across addSelectionRect sees the
    // list change; take a copy to keep a snapshot.
    const QList<QRectF>& selectedRects() const { return m_selectedRects; }
    bool doMultipleSelection() const { return m_doMultipleSelection; }
    qint32 aspectMode() const { return m_aspectMode; }
    qint32 snapTolerance() const { return m_snapTolerance; }

    // The window whose visible pixels lie under a point, front to back; desktop entries
    // stand for their screens. A transparent pixel lets the window behind answer.
    WindowInfoRef getWindowInfoForPoint(const QPointF& p) const;
    // After the pointer has rested over a menu: the selection becomes the open menus' bounds.
    void expandSelectionForMenus();
    static constexpr std::chrono::milliseconds kMenuExpandDelay{1000};
    const WindowInfoRef& currentMenuInfo() const { return m_currentMenuInfo; }

    // The lock the post controller sets; Shift inverts it while held.
    void setLockAspectRatio(bool lock, qreal ratio) {
        // Only these two fields change; the selection on screen is not reshaped here, and the
        // ratio is stored even when lock is false.
        m_lockAspectRatio = lock;
        m_aspectRatio = ratio;
    }
    void toggleLockAspectRatio();
    // The effective lock, not the stored flag: it goes through shouldLockAspectRatio, so it can
    // differ from the value given to setLockAspectRatio while Shift is held.
    bool lockAspectRatio() const { return shouldLockAspectRatio(); }
    void updateAspectRatio();
    qreal currentAspectRatio() const { return m_aspectRatio; }
    bool windowSelectionMode() const { return m_windowSelectionMode; }
    bool isMouseDown() const { return m_mouseDown; }
    qint32 mouseDownCursorRectIndex() const { return m_mouseDownCursorRectIndex; }
    QPointF currentScreenLocation() const { return m_currentScreenLocation; }
    bool doPostStep() const { return m_doPostStep; }
    bool hasEnded() const { return m_ended; }
    // Hands out the shared object and not a copy. RegionSelectorView writes mute and system audio
    // changes into the options it was given, so holders of the same object see them.
    CaptureOptionsRef captureOptions() const override { return m_options; }

protected:
    void polledMouseLocationChangedWithPoint(const QPointF& p) override;
    void polledLocationUnchanged() override;
    void handleInternalFailure(const QString& what) override;

    // OverlayEventSink
    void overlayMouseDown(const SelectorEvent& e) override {
        // The lambda captures the event by reference, so guarded has to run it before returning;
        // the same holds for the other sinks below.
        guarded([&] { mouseDown(e); });
    }
    void overlayMouseDragged(const SelectorEvent& e) override {
        guarded([&] { mouseDragged(e); });
    }
    void overlayMouseUp(const SelectorEvent& e) override {
        guarded([&] { mouseUp(e); });
    }
    void overlayRightMouseUp(const SelectorEvent& e) override {
        guarded([&] { rightMouseUp(e); });
    }
    void overlayKeyDown(const SelectorEvent& e) override {
        guarded([&] { keyDown(e); });
    }
    void overlayFlagsChanged(const SelectorEvent& e) override {
        guarded([&] { flagsChanged(e); });
    }

private:
    // Private so that a selector can only come from create, which can answer none together with an
    // error where a constructor could not.
    RegionSelector(SelectionProtocol* parent, const QList<QImage>& images,
                   const QList<WindowInfoRef>& infos, CaptureOptionsRef options,
                   const Environment& environment);

    bool openOverlay(Platform::Error* error);
    void beginRegionSelection(const SelectorEvent& event);
    void endRegionSelection(const SelectorEvent& event);
    void selectionFinishedWithRect(const QRectF& rect, const QPointF& mousePoint);
    void updateSelectionRect();
    // The scrolling area under the pointer, asked of the accessibility tree on every poll with
    // movement in window-detection mode; the overlay waits for the answer at most 0.5 s.
    void updateRectsAndScrollingForPoint(const QPointF& p);
    bool checkForNextAvailableElement(const QPointF& p);
    void updateWithScrollingElement(const Platform::Accessibility::Element& element,
                                    qint32 direction, const QRectF& rect);
    QRectF trimRectToCurrentWindow(const QRectF& rect) const;
    void checkForSpecialCaseSelection();

public:
    QList<QRectF> listOfRectsInFrontOfWindow(qint32 windowID) const;
    qint32 possibleScrollDirection() const { return m_possibleScrollDirection; }
    AccessibilityElementRef currentUIElement() const { return m_currentUIElement; }

private:
    QRectF createRectAndAccountForAspectRatio(const QPointF& anchor, const QPointF& mouse,
                                              qint32 index);
    QRectF offsetRectStayInView(const QRectF& rect, qreal dx, qreal dy) const;
    qint32 findMouseCursorRectTargetWithPt(const QPointF& p);
    void setupAnchorPointFromCurserRectIndex(qint32 index);
    void setViewSelectionRects();
    void setViewCursorLocations();
    void fadeAccessoriesCheck();
    bool handleArrowKeys(const SelectorEvent& event);
    void giveScreenImagesToViews();
    void closeOverlayNow(bool keepPostController);
    void positionPostController();
    void showPostController();
    void hidePostController();
    bool shouldLockAspectRatio() const;
    QList<QRectF> overlayFrames() const { return m_viewFrames; }
    void showHelp();
    void resetHelpWindowWithSize(const QSizeF& size, bool animate);
    void validateHelpPosition(const QPointF& p);
    bool updateAspectGridsWithView(size_t view, bool useResizeAnchor);
    QSizeF generateAspectModeGridForView(size_t view, const QPointF& anchor, const QPointF& mouse);
    bool handleCurrentlyUnsnappedGrid(size_t view, const QPointF& anchor, const QSizeF& size);
    bool handleCurrentlySnappedGrid(size_t view, const QPointF& anchor, const QSizeF& size);
    QRectF snapSelectionRectangle(const QPointF& anchor, const QPointF& snapPoint,
                                  const QSizeF& size, qint32 index);

    // Not owned. RegionSelectorController passes itself here and owns the selector, so the parent
    // outlives it.
    SelectionProtocol* m_parent;
    QList<QImage> m_screenImages;
    QList<WindowInfoRef> m_windowInfos;
    // Owned here, while the strategy itself holds plain pointers back, so there is no ownership
    // cycle.
    std::unique_ptr<SelectionCompletionStrategy> m_strategy;

    bool m_mouseDown = false;
    // Starts at -1, the value RegionSelectorView::cursorRectIndexAtPt gives for a point outside
    // its zones. Those zones count 0 to 8, three to a row, with 4 in the middle of the selection.
    qint32 m_mouseDownCursorRectIndex = -1;
    QPointF m_mouseDownLocation;
    QPointF m_mouseUpLocation;
    QPointF m_currentScreenLocation;
    QPointF m_dxDy;
    QRectF m_mouseDownRect;
    QPointF m_anchorResize;
    // True from the start, so a new selector begins by detecting windows under the pointer.
    bool m_windowSelectionMode = true;
    // The view reads scroll directions as follows: 1 offers the vertical button, 2 the horizontal
    // one, 3 all three, 4 just the one for the entire area, and 0 none.
    qint32 m_possibleScrollDirection = 0;
    AccessibilityElementRef m_currentUIElement;
    QRectF m_currentScrollAreaRect;
    std::unique_ptr<AccessibilityQueries> m_ax;
    std::unique_ptr<Platform::Accessibility::AccessibilityProbe> m_probe;
    bool m_lastHideCrosshairsState = false;
    bool m_doPostStep = false;
    bool m_showPostController = false;
    bool m_helpIsBottomLeft = true;
    bool m_inDrag = false;
    bool m_doMultipleSelection = false;
    bool m_multipleSelectionFinished = false;
    bool m_lockAspectRatio = false;
    // Kept apart from m_lockAspectRatio, so letting go of Shift brings back the lock that was set
    // without having to remember it elsewhere.
    bool m_shiftDown = false;
    // Width and height are equal at 1.0, so a lock switched on before a ratio is set holds a
    // square.
    qreal m_aspectRatio = 1.0;
    qint32 m_aspectMode = 0;
    bool m_shouldSnap = false;
    qint32 m_snapTolerance = 3;
    QList<QSizeF> m_snapDimensions;
    QRectF m_currentSnapRect;
    QList<QRectF> m_selectedRects;
    QList<QRectF> m_avoidRectsForScrolling;
    QPainterPath m_menuPath;
    WindowInfoRef m_currentMenuInfo;
    QImage m_cursorImage;
    QPointF m_cursorPosition;
    QRectF m_currentSelectionRect;
    Platform::Timer m_fadeTimer;
    // Belongs to kMenuExpandDelay: the pointer has to rest for one second before the selection
    // grows to the open menus.
    Platform::Timer m_menuExpandTimer;
    bool m_fadeTimerArmed = false;
    Platform::Timer m_endTimer;
    bool m_ended = false;
    bool m_started = false;
};
