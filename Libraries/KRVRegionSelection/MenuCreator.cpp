/*
 * Turns a list of desktop windows into the open menus, back-most first, each with its picture, and
 * looks for the bar item or button that opened the chain. The window list is filtered to menus,
 * their pictures are filled in as one batch, and then each menu becomes a Menu object. Until one
 * opener is found, every menu is also probed through the accessibility service near its top-left
 * corner. Two coordinate systems meet here: menu frames are y-up points, while the accessibility
 * service and the composed picture count from the top left, so rectangles are flipped whenever
 * they pass between them.
 */
#include "Libraries/KRVRegionSelection/MenuCreator.h"

#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"
#include "Libraries/KRVRegionSelection/WindowLevelHelpers.h"
#include "Platform/Core/Log.h"

namespace {

QList<Platform::ScreenInfo> screensOf(const MenuCreator::Sources& sources) {
    return sources.screens.isEmpty() ? Platform::Screens::all() : sources.screens;
}

// The screen wholly holding a y-up rectangle, for its pixel scale; none when it crosses an edge.
const Platform::ScreenInfo* screenContainingRect(const QRectF& rect,
                                                 const QList<Platform::ScreenInfo>& screens) {
    for (const Platform::ScreenInfo& screen : screens)
        if (screen.frame.contains(rect))
            return &screen;
    return nullptr;
}

// Position and size are scaled by the one factor, so at scale 2 the rectangle (10, 20, 100, 50)
// becomes (20, 40, 200, 100).
QRectF toPixels(const QRectF& topLeft, const Platform::ScreenInfo* screen) {
    if (!screen)
        return topLeft; // crossing an edge: kept in points
    const qreal s = screen->backingScale;
    return QRectF(topLeft.x() * s, topLeft.y() * s, topLeft.width() * s, topLeft.height() * s);
}

} // namespace

Menu::Menu(const QImage& image, const QRectF& frame, const QImage& sourceImage,
           const QRectF& sourceFrame, WindowInfoRef windowInfo,
           const QList<Platform::ScreenInfo>& screens)
    : m_windowInfo(std::move(windowInfo)), m_frame(frame), m_sourceFrame(sourceFrame),
      m_imageWithShadow(image), m_sourceImageWithShadow(sourceImage) {
    // The screen is chosen by the menu's frame alone and then used for the opener too, so both
    // rectangles share one scale and keep their relative places.
    const Platform::ScreenInfo* screen = screenContainingRect(frame, screens);
    const QRectF menuPixels = toPixels(RectHelpers::flippedRect(frame, screens), screen);
    if (!image.isNull()) {
        QRectF r = menuPixels;
        // Centres the picture on the menu: a 220 pixel wide picture over a 200 pixel frame starts
        // 10 pixels further left. The size is replaced last because both moves still need the
        // frame's own width and height.
        r.moveLeft(r.x() - (image.width() - r.width()) / 2);
        r.moveTop(r.y() - (image.height() - r.height()) / 2);
        r.setSize(image.size());
        m_frameWithShadow = r;
    }
    if (!sourceImage.isNull()) {
        QRectF r = toPixels(RectHelpers::flippedRect(sourceFrame, screens), screen);
        // Up by 0.6 of the menu picture's top margin, so the opener meets the menu's edge.
        const qreal margin = image.isNull() ? 0 : (image.height() - menuPixels.height()) * 0.5;
        // In top-left coordinates a negative shift goes up. A picture 120 pixels tall over a 100
        // pixel frame has a margin of 10, which lifts the opener by 6; with equal heights nothing
        // moves.
        r.translate(0, margin * -0.6);
        m_sourceFrameWithShadow = r;
        m_root = !sourceFrame.isEmpty();
    }
}

QList<MenuRef> MenuCreator::getAllVisibleSystemMenus(const Sources& sources) {
    Platform::Error error;
    const QList<WindowInfoRef> infos =
        WindowLevelHelpers::windowInfos(sources.windowServer, &error);
    // An error is only logged; whatever list came back is still turned into menus, and an empty
    // one gives no menus.
    if (!error.isNull())
        Platform::log(QStringLiteral("Menus: no window list: %@"), error.description());
    return menusFromWindowInfos(infos, sources);
}

QList<MenuRef> MenuCreator::menusFromWindowInfos(const QList<WindowInfoRef>& infos,
                                                 const Sources& sources) {
    const QList<Platform::ScreenInfo> screens = screensOf(sources);
    QList<WindowInfoRef> menus;
    // Walking the list backwards turns front-most first into back-most first, which the search for
    // the root below depends on.
    for (auto it = infos.crbegin(); it != infos.crend(); ++it)
        if ((*it)->isMenu() && !(sources.skipOwnMenus && (*it)->isOwnedByCurrentProcess()))
            menus << *it;
    QList<MenuRef> out;
    if (menus.isEmpty())
        return out;
    WindowLevelHelpers::fillInImageForWindowInfos(menus, sources.windowServer);
    bool rootFound = false;
    for (const WindowInfoRef& info : menus) {
        QImage image = info->image();
        // A menu whose own picture cannot be read is taken from the screen.
        if (image.isNull() && sources.screenPicture)
            image = sources.screenPicture(info->frame());
        QImage source;
        QRectF sourceFrame;
        // After the first success no further menu is probed. A menu whose lookup fails leaves the
        // search open, so the next one in the chain may become the root.
        if (!rootFound) {
            QRectF topLeft;
            source = createMenuSourceImageAndRectForWindowInfo(*info, &topLeft, sources);
            if (!source.isNull() && !topLeft.isEmpty()) {
                // The lookup answers in top-left points, but Menu expects y-up frames and flips
                // them itself.
                sourceFrame = RectHelpers::flippedRect(topLeft, screens);
                rootFound = true;
            } else {
                source = QImage();
            }
        }
        out << std::make_shared<Menu>(image, info->frame(), source, sourceFrame, info, screens);
    }
    if (!rootFound)
        Platform::log(QStringLiteral("Menus: the opener of the menus was not found"));
    return out;
}

// Gives a null picture and leaves `outRect` untouched when there is no service, no opener or no
// extents. The grab itself can still come back null after `outRect` was set, so callers have to
// test the picture as well.
QImage MenuCreator::createMenuSourceImageAndRectForWindowInfo(const WindowInfo& menu,
                                                              QRectF* outRect,
                                                              const Sources& sources) {
    if (!sources.accessibility || !sources.accessibility->isAvailable())
        return {};
    const QList<Platform::ScreenInfo> screens = screensOf(sources);
    const QRectF bounds = RectHelpers::flippedRect(menu.frame(), screens);
    const Platform::Accessibility::Element opener =
        copyMenuSourceWithPid(*sources.accessibility, menu.ownerPID(), bounds);
    if (!opener)
        return {};
    const QRectF rect(sources.accessibility->extents(opener));
    if (rect.isEmpty())
        return {};
    const QRectF yUp = RectHelpers::flippedRect(rect, screens);
    const QImage picture = sources.screenPicture
                               ? sources.screenPicture(yUp)
                               : StaticScreenCapture::createScreenBitmapRepWithRect(yUp);
    if (outRect)
        *outRect = rect;
    return picture;
}

Platform::Accessibility::Element
MenuCreator::copyMenuSourceWithPid(Platform::Accessibility::AccessibilityService& service,
                                   qint64 pid, const QRectF& rootMenuBounds) {
    using Platform::Accessibility::Role;
    // For a menu at (100, 30) the probes are (102, 32), just inside it, and then (102, 27), three
    // points above its edge.
    const QPoint corner = rootMenuBounds.topLeft().toPoint();
    for (const QPoint offset : {QPoint(2, 2), QPoint(2, -3)}) {
        Platform::Accessibility::Element element = service.elementAtPoint(pid, corner + offset);
        // Step 0 looks at the element that was hit, so up to five elements are examined with four
        // parent steps. Running out of parents ends the walk, and the second probe then starts
        // afresh.
        for (int step = 0; element && step <= kOpenerParentSteps; ++step) {
            const Role role = service.role(element);
            const Platform::Accessibility::Element parent = service.parent(element);
            if (role == Role::PushButton || role == Role::ToggleButton ||
                (parent && service.role(parent) == Role::MenuBar))
                return element;
            element = parent;
        }
    }
    return {};
}
