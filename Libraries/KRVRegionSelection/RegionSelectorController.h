#pragma once

#include "Libraries/KRVRegionSelection/RegionSelector.h"
#include "Libraries/KRVRegionSelection/WindowPicker.h"
#include "Platform/Display/WindowServer.h"

#include <functional>

struct SelectionSources {
    // The frozen picture of a screen frame (y-up points); StaticScreenCapture when null.
    std::function<QImage(const QRectF&)> screenImage;
    // The pictures screenImage gives are opaque throughout (a grab of the desktop), whatever
    // their format says.
    bool screenImagesAreOpaque = false;
    // The window list; the process's window server when null.
    Platform::Display::WindowServer* windowServer = nullptr;
};

// Runs the selection step of one capture: takes the snapshot of screens and windows, makes
// the selector, and hands its result to the listener. Nothing it forwards may escape as an
// exception: a failure becomes "Internal error".
class RegionSelectorController : public SelectionProtocol {
public:
    using Sources = SelectionSources;

    RegionSelectorController(SelectionStatusListenerProtocol* listener, CaptureOptionsRef options,
                             MultiScreenWindowManager::Environment environment,
                             Sources sources = {});
    ~RegionSelectorController() override;

    static Platform::Error internalErrorForException(const QString& exception);

    // Each answers false when no selection could be opened; the listener has then been told
    // why through selectionFailedWithError.
    bool startSelectingRegion();
    bool startModifyRegion(const QRectF& rect);
    bool startRepeatCapture(const QList<QRectF>& rects);
    bool startFullScreenCapture();
    // The window picker over every window's own picture.
    bool startPickingWindow();
    static QString noWindowPicturesText();

    void prepScreensAndWindows();
    bool prepRegion();
    void captureScreenImages();
    void captureWindowRects();
    void captureDesktopAndSystem(bool withImages = false);
    void removeTransparentWindows();
    // Lets go of the screens' pictures, the window list's and the selectors that show them,
    // once nothing more is taken from them: a recording grabs the live screen, and a restart of
    // its selection grabs afresh. A screen-sized recording held two screen-sized pictures
    // through it.
    void releasePictures();

    const QList<QImage>& screenImages() const { return m_screenImages; }
    // Whether every screen image is opaque throughout: the desktop's grab says so, or each
    // image of the environment's own source has no alpha channel.
    bool screenImagesAreOpaque() const { return m_screenImagesOpaque; }
    const QList<WindowInfoRef>& windowInfos() const { return m_windowInfos; }
    const QList<MenuRef>& menus() const { return m_menus; }
    // The outline of the menus: each menu's frame and the root's opener, y-up points.
    static QPainterPath createPathFromMenus(const QList<MenuRef>& menus);
    RegionSelector* selector() const { return m_selector.get(); }
    WindowPicker* windowPicker() const { return m_windowPicker.get(); }
    qint32 currentSelectionMode() const { return m_currentSelectionMode; }
    CaptureOptionsRef captureOptions() const { return m_options; }
    void setCursorImage(const QImage& image, const QPointF& position) {
        m_cursorImage = image;
        m_cursorPosition = position;
    }

    // SelectionProtocol
    void selectionCancelled() override;
    void selectWindowId(qint32 windowID) override;
    void selectScreen(quint64 index) override;
    void selectRect(const QRectF& rect) override;
    void showAccessibilityPrompt() override;
    void selectScrollingWindowId(qint32 windowID, const AccessibilityElementRef& area,
                                 qint32 direction) override;
    bool selectMenus() override;
    bool selectRects(const QList<QRectF>& rects) override;
    void selectorFailed(const QString& what) override;

private:
    void forward(const std::function<void()>& step);
    void selectionFailedWithException(const QString& what);
    bool openFailed(const Platform::Error& error);

    SelectionStatusListenerProtocol* m_listener;
    CaptureOptionsRef m_options;
    MultiScreenWindowManager::Environment m_environment;
    Sources m_sources;
    QList<Platform::ScreenInfo> m_screens;
    QList<QImage> m_screenImages;
    bool m_screenImagesOpaque = false;
    QList<WindowInfoRef> m_windowInfos;
    QList<MenuRef> m_menus;
    std::unique_ptr<RegionSelector> m_selector;
    std::unique_ptr<RegionSelector> m_retired; // the previous selector, gone at the next entry
    std::unique_ptr<WindowPicker> m_windowPicker;
    std::unique_ptr<WindowPicker> m_retiredWindowPicker;
    QImage m_cursorImage;
    QPointF m_cursorPosition;
    qint32 m_currentSelectionMode = 0;
};
