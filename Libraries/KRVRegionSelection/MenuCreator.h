#pragma once

#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Platform/Accessibility/AccessibilityService.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/WindowServer.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <functional>
#include <memory>

// One open menu: its window's picture and frame, and for the first menu of a chain the
// menu-bar item or button that opened it, with the places both take in a composed picture.
// X11 menus carry no shadow, so the "with shadow" rectangles are the frames in pixels.
class Menu {
public:
    // `frame` and `sourceFrame` are y-up global points; `screens` convert them to pixels.
    Menu(const QImage& image, const QRectF& frame, const QImage& sourceImage,
         const QRectF& sourceFrame, WindowInfoRef windowInfo,
         const QList<Platform::ScreenInfo>& screens = Platform::Screens::all());

    const WindowInfoRef& windowInfo() const { return m_windowInfo; }
    QRectF frame() const { return m_frame; }
    // Top-left global pixels; empty without an image.
    QRectF frameWithShadow() const { return m_frameWithShadow; }
    QRectF sourceFrame() const { return m_sourceFrame; }
    // Top-left global pixels; empty without an opener image.
    QRectF sourceFrameWithShadow() const { return m_sourceFrameWithShadow; }
    const QImage& imageWithShadow() const { return m_imageWithShadow; }
    const QImage& sourceImageWithShadow() const { return m_sourceImageWithShadow; }
    bool isRoot() const { return m_root; }

private:
    WindowInfoRef m_windowInfo;
    QRectF m_frame;
    QRectF m_frameWithShadow;
    QRectF m_sourceFrame;
    QRectF m_sourceFrameWithShadow;
    QImage m_imageWithShadow;
    QImage m_sourceImageWithShadow;
    bool m_root = false;
};
using MenuRef = std::shared_ptr<Menu>;

// Finds the open menus among the windows and the element that opened the first of them.
class MenuCreator {
public:
    struct Sources {
        Platform::Display::WindowServer* windowServer = nullptr; // the process's when null
        Platform::Accessibility::AccessibilityService* accessibility =
            nullptr;                         // no openers when null
        QList<Platform::ScreenInfo> screens; // the desktop's when empty
        // The screen's picture of a y-up rectangle; a fresh grab when null.
        std::function<QImage(const QRectF&)> screenPicture;
        // Leaves the calling program's own menus out.
        bool skipOwnMenus = true;
    };

    static QList<MenuRef> getAllVisibleSystemMenus(const Sources& sources);
    // `infos` front-most first; the menus come back-most first, so a submenu follows the
    // menu it came from. Only the first menu whose opener is found is the root.
    static QList<MenuRef> menusFromWindowInfos(const QList<WindowInfoRef>& infos,
                                               const Sources& sources);
    // The opener's picture, with its rectangle in top-left global points; null when none.
    static QImage createMenuSourceImageAndRectForWindowInfo(const WindowInfo& menu, QRectF* outRect,
                                                            const Sources& sources);
    // The element that opened the menu whose top-left corner is `rootMenuBounds`' (top-left
    // global points): the element just inside the corner, or just above it where toolkits
    // answer with the window below, walked up at most four parents to a menu-bar item (an
    // element whose parent is a menu bar) or a push or toggle button.
    static Platform::Accessibility::Element
    copyMenuSourceWithPid(Platform::Accessibility::AccessibilityService& service, qint64 pid,
                          const QRectF& rootMenuBounds);
    static constexpr int kOpenerParentSteps = 4;
};
