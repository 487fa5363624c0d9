/*
 * Turns a selection on the screens into a finished capture and reports it to the listener. The
 * start methods note the pointer and hand over to the RegionSelectorController, which calls back
 * with a rectangle, window, screen or list of rectangles; the matching capture method cuts its
 * picture from the frozen screens and fills m_current with picture, metadata, scale and frame.
 * Recordings, panoramic and scrolling captures are passed to their own controllers, whose results
 * return here. Rectangles are in y-up points while picture rows run downwards, so conversions
 * flip. Whichever ending comes first sets m_reported, and the others then stay silent.
 */
#include "VistrelCapHelper/CaptureController.h"

#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"
#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"
#include "Libraries/KRVRegionSelection/MenuCreator.h"
#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/ScreenLookup.h"
#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Libraries/KRVRegionSelection/WindowLevelHelpers.h"
#include "Platform/Accessibility/AccessibilityService.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Display/InputSynthesizer.h"
#include "VistrelCapHelper/PanoramicScrollingViewController.h"
#include "VistrelCapHelper/ScrollingCaptureCreators.h"
#include "VistrelCapHelper/ScrollingProgressWindows.h"

#include <QPainter>
#include <QRegion>

#include <cmath>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

// Both sides must be positive: a rectangle starting at x 1920 does not intersect a screen that
// ends there.
bool intersects(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.width() > 0 && i.height() > 0;
}

} // namespace

QString CaptureController::zeroSizeText() {
    return localized("The width and height of the capture must be greater than zero.");
}

QString CaptureController::noScreenText() {
    return localized("Could not determine which screen to capture.");
}

QString CaptureController::failedTitle() {
    return localized("Capture Failed");
}

// Null options are replaced by default ones, so the rest of the class uses m_options without
// testing it. The order in the body matters: the screens feed the default grabber and the overlay,
// and the selection comes last because it receives all of them.
CaptureController::CaptureController(CaptureStatusListener* listener, CaptureOptionsRef options,
                                     Environment environment)
    : m_listener(listener),
      m_options(options ? std::move(options) : std::make_shared<CaptureOptions>()),
      m_environment(std::move(environment)), m_current(VistrelImageCapture::create()) {
    m_screens = m_environment.screens.isEmpty() ? Platform::Screens::all() : m_environment.screens;
    // The opaque flag describes the pictures of the grabber set here, so the two are set together;
    // a caller's own grabber keeps the flag it came with.
    if (!m_environment.sources.screenImage) {
        m_environment.sources.screenImage = oneGrabForAllScreens(m_screens);
        m_environment.sources.screenImagesAreOpaque = StaticScreenCapture::screenBitmapsAreOpaque();
    }
    // Made only when none is passed in, so there is always exactly one host; captureCursor relies
    // on this when it falls back to m_ownHost.
    if (!m_environment.host)
        m_ownHost = std::make_unique<DesktopOverlayHost>();
    MultiScreenWindowManager::Environment overlay;
    overlay.host = m_environment.host ? m_environment.host : m_ownHost.get();
    // The overlay gets this same list instead of asking the system, so a screen index it reports
    // fits m_screens.
    overlay.screens = m_screens;
    overlay.useSystemScreens = false;
    overlay.accessibility = m_environment.accessibility
                                ? m_environment.accessibility
                                : &Platform::Accessibility::AccessibilityService::system();
    m_selection =
        std::make_unique<RegionSelectorController>(this, m_options, overlay, m_environment.sources);
}

CaptureController::~CaptureController() {
    // A stitch still running hands its picture to nobody.
    if (m_panoramic)
        m_panoramic->setCaptureFinished({});
    // A scrolling capture still running delivers to nobody.
    if (m_scrollingCreator)
        m_scrollingCreator->cancelCapture();
    // Also drops the notification observers, whose handlers hold this pointer.
    hideProgressWindow();
}

QString CaptureController::menuFailedTitle() {
    return localized("Menu Capture Failed");
}

QString CaptureController::noMenusText() {
    return localized("No menus were found to capture.");
}

void CaptureController::startMenuCapture() {
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Menu Capture"),
                                                      QStringLiteral("Capture"));
    MenuCreator::Sources sources;
    sources.windowServer = m_environment.sources.windowServer;
    sources.accessibility = m_environment.accessibility
                                ? m_environment.accessibility
                                : &Platform::Accessibility::AccessibilityService::system();
    sources.screens = m_screens;
    // No selection froze the screens for a menu capture: the opener (and a menu whose own
    // picture cannot be read) is taken from the screen as it is now, with the menu open.
    const QList<Platform::ScreenInfo> screens = m_screens;
    // Copied into the closure together with the screens, so taking a picture does not reach back
    // into the controller.
    const auto live = m_environment.liveScreenPicture;
    sources.screenPicture = [screens, live](const QRectF& rect) {
        return (live ? live(rect) : liveImageFromScreensRect(rect, screens)).image();
    };
    const QList<MenuRef> menus = MenuCreator::getAllVisibleSystemMenus(sources);
    if (menus.isEmpty()) {
        Platform::log(QStringLiteral("Menu capture: no menu windows"));
        return fail(noMenusText(), menuFailedTitle());
    }
    captureMenus(menus);
}

// Answers true for an empty list as well, after passing the failure to fail().
bool CaptureController::selectMenus(const QList<MenuRef>& menus) {
    if (menus.isEmpty())
        fail(noMenusText(), menuFailedTitle());
    else
        captureMenus(menus);
    return true;
}

void CaptureController::captureMenus(const QList<MenuRef>& menus) {
    // Each piece where it lies, y-up points: the root's opener first, then every menu in
    // order, so that a submenu lies over the menu it came from.
    const auto toPoints = [this](const QRectF& pixels, const QRectF& frame) {
        // Only a screen that holds the whole menu gives its scale; a menu lying across two screens
        // is converted with 1. At scale 2 the pixels (200, 100, 400 × 300) become the points (100,
        // 50, 200 × 150), which are then flipped to y-up.
        qreal scale = 1;
        for (const Platform::ScreenInfo& screen : m_screens)
            if (screen.frame.contains(frame))
                scale = screen.backingScale;
        const QRectF topLeft(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale,
                             pixels.height() / scale);
        return RectHelpers::flippedRect(topLeft, m_screens);
    };
    QList<CaptureChunkRef> chunks;
    QRectF unionRect;
    const auto take = [&](const QImage& image, const QRectF& rect) {
        // A menu without a readable picture is left out rather than failing the capture; only when
        // no piece remains does the capture fail.
        if (image.isNull() || rect.isEmpty())
            return;
        QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The size in points travels in the Bitmap, so the image itself counts plain pixels.
        copy.setDevicePixelRatio(1);
        chunks << VistrelImageCaptureChunk::chunk(Platform::Bitmap(copy, rect.size()),
                                                  rect.topLeft());
        unionRect = unionRect.isEmpty() ? rect : unionRect.united(rect);
    };
    for (const MenuRef& menu : menus) {
        if (menu->isRoot())
            take(menu->sourceImageWithShadow(),
                 toPoints(menu->sourceFrameWithShadow(), menu->frame()));
        take(menu->imageWithShadow(), toPoints(menu->frameWithShadow(), menu->frame()));
    }
    if (chunks.isEmpty())
        return fail(noMenusText(), menuFailedTitle());
    // In y-up points topLeft() is the lower left corner. With the union at (100, 500), a piece at
    // (120, 540) moves to (20, 40), so the pieces lie relative to the finished picture.
    for (const CaptureChunkRef& chunk : chunks)
        chunk->setOrigin(chunk->origin() - unionRect.topLeft());
    m_current->setCaptureImages(chunks);
    // The pointer travels with the menus wherever it is, 10 points up as it sits in a menu.
    captureCursor();
    // Unset when the options leave the pointer out or no picture of it was available. Added after
    // the menus, it lies over them.
    if (m_cursorImage) {
        m_cursorChunk = VistrelImageCaptureChunk::chunk(
            *m_cursorImage, m_cursorLocation - unionRect.topLeft() + QPointF(0, 10));
        m_current->addCaptureImage(m_cursorChunk);
    }
    m_current->setScale(scaleForRect(unionRect));
    m_current->setFrameRect(unionRect);
    // first() needs a non-empty list, which both callers have checked.
    recordMetadataFromWindow(menus.first()->windowInfo().get());
    finish();
}

void CaptureController::cleanUp() {
    // The overlay has closed itself before it reported; a recording's recorder and panels go.
    if (m_recording)
        m_recording->quitRecorder();
}

std::function<QImage(const QRectF&)>
CaptureController::oneGrabForAllScreens(const QList<Platform::ScreenInfo>& screens) {
    QRectF all;
    for (const Platform::ScreenInfo& screen : screens)
        all = all.isEmpty() ? screen.frame : all.united(screen.frame);
    // Shared by all copies of the returned function, so they use the same grab. The optional tells
    // "not yet taken" from "taken and failed": a null image is kept and not requested again.
    auto grabbed = std::make_shared<std::optional<QImage>>();
    // The screens are taken in one request, then each is a view of its part: one screen
    // image after another would each pay for a fresh shared segment and a round trip.
    return [all, grabbed](const QRectF& frame) -> QImage {
        if (!*grabbed)
            *grabbed = StaticScreenCapture::createScreenBitmapRepWithRect(all);
        const QImage& image = **grabbed;
        // After a failed common grab, or for a frame outside the screens' bounding box, the frame
        // is taken by itself.
        if (image.isNull() || !all.contains(frame))
            return StaticScreenCapture::createScreenBitmapRepWithRect(frame);
        const qreal scale = image.devicePixelRatio();
        // The rows count from the top while the frames count upwards. With all = (0, 0, 3200 ×
        // 1200), a frame (1920, 0, 1280 × 1024) and scale 1, the part starts at x 1920 and y 1200
        // - 1024 = 176.
        const QRect part(qRound((frame.x() - all.x()) * scale),
                         qRound((all.bottom() - frame.bottom()) * scale),
                         qRound(frame.width() * scale), qRound(frame.height() * scale));
        // The view below is made by pointer arithmetic without a check of its own, so the part
        // must lie fully inside the grab.
        if (!image.rect().contains(part))
            return StaticScreenCapture::createScreenBitmapRepWithRect(frame);
        // A second header on the same pixels, owned by the view: its clean-up function deletes it,
        // so the grab lives as long as any view of it. constBits() does not detach, so nothing is
        // copied.
        auto* holder = new QImage(image);
        // The 4 is the bytes of a pixel, so the grab has to be in a 32-bit format. The view uses
        // the whole grab's line length, which makes each row step over the neighbouring screens.
        QImage view(
            holder->constBits() + qsizetype(part.y()) * holder->bytesPerLine() +
                qsizetype(part.x()) * 4,
            part.width(), part.height(), holder->bytesPerLine(), holder->format(),
            [](void* held) { delete static_cast<QImage*>(held); }, holder);
        view.setDevicePixelRatio(scale);
        return view;
    };
}

// --- starting -----------------------------------------------------------------------------------

bool CaptureController::startSelectingRegion() {
    // The pointer is noted before the selection starts, at the place it had when the capture was
    // asked for.
    captureCursor();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setInteger(shared.integerForKey(QStringLiteral("captureLaunchCount")) + 1,
                      QStringLiteral("captureLaunchCount"));
    return m_selection->startSelectingRegion();
}

bool CaptureController::startPickingWindow() {
    captureCursor();
    return m_selection->startPickingWindow();
}

bool CaptureController::startFullScreenCapture() {
    // No pointer is noted here; captureScreen does that for an image once the screen is known.
    return m_selection->startFullScreenCapture();
}

bool CaptureController::startRepeatCapture(const QList<QRectF>& rects) {
    captureCursor();
    return m_selection->startRepeatCapture(rects);
}

// --- the cursor ---------------------------------------------------------------------------------

void CaptureController::captureCursor() {
    // m_cursorImage then stays unset, which is what captureMenus, captureRects and
    // addCursorForCaptureRect test.
    if (!m_options->captureCursor)
        return;
    QPointF hotSpot;
    const QImage image = m_environment.cursorImage
                             ? m_environment.cursorImage(&hotSpot)
                             : StaticScreenCapture::captureCursorImageAndHotSpot(&hotSpot);
    if (image.isNull())
        return;
    // A given location function comes first, then the given host, then the host the constructor
    // made when there was none.
    const QPointF mouse = m_environment.pointerLocation ? m_environment.pointerLocation()
                          : m_environment.host          ? m_environment.host->pointerLocation()
                                                        : m_ownHost->pointerLocation();
    // The size is in points, as the mouse position is. With the mouse at (500, 400), a 24 × 24
    // picture and a hot spot of (4, 3), the lower left corner is x 500 - 4 = 496 and y 400 - (24 -
    // 3) = 379.
    const QSizeF size = image.deviceIndependentSize();
    // The hot spot counts from the picture's top-left corner; the location is its lower left.
    m_cursorLocation = QPointF(mouse.x() - hotSpot.x(), mouse.y() - (size.height() - hotSpot.y()));
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    copy.setDevicePixelRatio(1);
    m_cursorImage = Platform::Bitmap(copy, size);
    // The overlay is not given the pointer's picture: the live pointer moves over the frozen
    // screen, and a second one frozen where the key was pressed reads as a stuck pointer.
    // The captured pointer still travels with the capture as its own piece.
}

// Call it after the capture's own picture is set, since it adds a further piece to m_current. The
// piece's origin counts from the lower left corner of `rect` and is negative where the pointer
// hangs over the left or lower edge.
void CaptureController::addCursorForCaptureRect(const QRectF& rect) {
    if (!m_cursorImage)
        return;
    const QRectF cursor(m_cursorLocation, m_cursorImage->size());
    if (!intersects(cursor, rect)) {
        // A pointer outside the captured rectangle is forgotten, so m_cursorChunk stays unset and
        // the listener gets no pointer piece from here.
        m_cursorImage.reset();
        return;
    }
    m_cursorChunk =
        VistrelImageCaptureChunk::chunk(*m_cursorImage, m_cursorLocation - rect.topLeft());
    m_current->addCaptureImage(m_cursorChunk);
}

// --- pictures -----------------------------------------------------------------------------------

const QList<QImage>& CaptureController::frozenImages() const {
    return m_selection->screenImages();
}

Platform::Bitmap CaptureController::imageFromScreensRect(const QRectF& rect) const {
    return imageFromScreensRect(rect, m_screens, frozenImages());
}

// Composes the rectangle from the pictures of the screens it touches: first one scale for the
// result, then each screen's share is drawn at its place. Parts that lie on no screen stay
// transparent. An empty Bitmap means that no screen was touched or that less than one pixel came
// out.
Platform::Bitmap CaptureController::imageFromScreensRect(const QRectF& rect,
                                                         const QList<Platform::ScreenInfo>& screens,
                                                         const QList<QImage>& screenImages,
                                                         bool opaque) {
    QList<int> kept;
    qreal scale = 0;
    for (int i = 0; i < screens.size(); ++i) {
        if (!intersects(screens.at(i).frame, rect))
            continue;
        const qreal s = ScreenLookup::scaleFactor(screens.at(i));
        // Screens of one scale keep it; as soon as two differ the result is at 1 and stays there.
        // Scales 2 and 1 give 1, and a third screen with 2 does not change that.
        if (kept.isEmpty())
            scale = s;
        else if (s != scale)
            scale = 1;
        kept << i;
    }
    // Fractions are cut off: 100.6 points at scale 2 are 201.2 and give 201 pixels. With no screen
    // kept the scale is 0, and so are both sides.
    const int width = int(std::trunc(rect.width() * scale));
    const int height = int(std::trunc(rect.height() * scale));
    if (kept.isEmpty() || width <= 0 || height <= 0)
        return {};
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the drawing below need not reach all of them.
    bitmap.fill(Qt::transparent);
    QRegion covered;
    {
        // The block ends the painter before the bitmap's format is changed and the bitmap is
        // handed on.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1);
        for (int index : kept) {
            // A screen without a picture leaves its share transparent, and that share is missing
            // from `covered`.
            if (index >= screenImages.size() || screenImages.at(index).isNull())
                continue;
            const Platform::ScreenInfo& screen = screens.at(index);
            const QImage& source = screenImages.at(index);
            // Measured on the picture itself, so a picture whose resolution differs from the
            // screen's stated scale is still cut at the right place.
            const qreal sourceScale = source.width() / screen.frame.width();
            // Example at scale 2: on a screen (0, 0, 1920 × 1080), the rectangle (100, 200, 300 ×
            // 400) has its top edge at 600. The source then starts at x 200 and y (1080 - 600) × 2
            // = 960 and measures 600 × 800 pixels; the target starts at (0, 0) with the same size.
            const QRectF i = screen.frame.intersected(rect);
            // y-up points to the pictures' y-down pixels: the screen's top edge and the
            // rectangle's top edge are the rows 0.
            const QRectF from((i.x() - screen.frame.x()) * sourceScale,
                              (screen.frame.bottom() - i.bottom()) * sourceScale,
                              i.width() * sourceScale, i.height() * sourceScale);
            const QRectF to((i.x() - rect.x()) * scale, (rect.bottom() - i.bottom()) * scale,
                            i.width() * scale, i.height() * scale);
            painter.drawImage(to, source, from);
            // Only whole pixels count: a fractional edge is blended with the transparency.
            const QRect whole = to.toRect();
            if (QRectF(whole) == to && QRectF(from.toRect()) == from && from.size() == to.size())
                covered += whole;
        }
    }
    // The alpha is dropped only if opaque screens filled the bitmap pixel for pixel, without a
    // gap. Such pixels have the same bits in both formats, so changing the header is enough.
    if (opaque && QRegion(bitmap.rect()).subtracted(covered).isEmpty())
        bitmap.reinterpretAsFormat(QImage::Format_RGB32);
    return Platform::Bitmap(bitmap, rect.size());
}

// The counterpart of imageFromScreensRect for the screens as they are now instead of the frozen
// pictures. It settles the scale by the same rule and returns an empty Bitmap when nothing could
// be taken.
Platform::Bitmap
CaptureController::liveImageFromScreensRect(const QRectF& rect,
                                            const QList<Platform::ScreenInfo>& screens,
                                            Platform::Display::ScreenGrabber* from) {
    qreal scale = 0;
    bool any = false;
    for (const Platform::ScreenInfo& screen : screens) {
        if (!intersects(screen.frame, rect))
            continue;
        const qreal s = ScreenLookup::scaleFactor(screen);
        if (!any)
            scale = s;
        else if (s != scale)
            scale = 1;
        any = true;
    }
    const int width = int(std::trunc(rect.width() * scale));
    const int height = int(std::trunc(rect.height() * scale));
    if (!any || width <= 0 || height <= 0)
        return {};
    // `from` lets the caller name the grabber; with null the default one is used.
    QImage grabbed = from ? StaticScreenCapture::createScreenBitmapRepWithRect(rect, *from)
                          : StaticScreenCapture::createScreenBitmapRepWithRect(rect);
    if (grabbed.isNull())
        return {};
    grabbed.setDevicePixelRatio(1);
    // The root's pixels are the screens' own scale; only a rectangle over screens of
    // different scales is brought to 1.
    if (grabbed.width() != width || grabbed.height() != height)
        grabbed = grabbed.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Platform::Bitmap(grabbed, rect.size());
}

// Only a rectangle on a single screen gets that screen's scale; on several screens, or on none, it
// is 1.
double CaptureController::scaleForRect(const QRectF& rect) const {
    const auto screens = ScreenLookup::screensIntersectingRect(rect, false, m_screens);
    return screens.size() == 1 ? ScreenLookup::scaleFactor(screens.first()) : 1.0;
}

// --- metadata -----------------------------------------------------------------------------------

void CaptureController::recordMetadataFromRect(const QRectF& rect) {
    const QPointF centre = rect.center();
    // The first listed window whose frame holds the centre decides, so the list's order matters.
    // If none holds it, the metadata is left as it is.
    for (const WindowInfoRef& window : m_selection->windowInfos()) {
        if (window->frame().contains(centre)) {
            recordMetadataFromWindow(window.get());
            return;
        }
    }
}

// Null stands for a capture that belongs to no single window, as captureScreen and captureRects
// pass it. The desktop counts the same: an empty record is stored.
void CaptureController::recordMetadataFromWindow(const WindowInfo* window) {
    if (!window || window->isDesktop())
        return m_current->recordMetadataFromWindowRecord(std::nullopt);
    CaptureWindowRecord record;
    record.appName = window->appName();
    record.windowName = window->name();
    record.appVersion = window->appVersion();
    record.appBuildNumber = window->appBuildNumber();
    record.ownerPID = window->ownerPID();
    m_current->recordMetadataFromWindowRecord(record);
}

// --- results ------------------------------------------------------------------------------------

void CaptureController::selectionFinished(const QRectF& rect) {
    if (m_options->panoramicMode)
        return startPanoramicInRect(rect);
    captureRect(rect);
}

void CaptureController::startPanoramicInRect(const QRectF& rect) {
    // The options must hold a panoramic controller as their panel; any other panel, or none, ends
    // in a failure.
    auto panoramic =
        std::dynamic_pointer_cast<PanoramicScrollingViewController>(m_options->postControllerOwner);
    if (!panoramic)
        return fail(noScreenText(), failedTitle());
    if (rect.width() <= 0 || rect.height() <= 0)
        return fail(zeroSizeText(), failedTitle());
    // Shares ownership, so the controller lives on even if the options let go of their panel, and
    // the destructor can detach the callback from it.
    m_panoramic = panoramic;
    if (m_environment.liveScreenPicture)
        panoramic->setImageFromScreensRect(m_environment.liveScreenPicture);
    panoramic->setSelectionRect(rect);
    // The HUD was placed beside the rectangle as it was dragged; it keeps off the final one.
    panoramic->setWindowFrame(panoramic->windowFrame(), true, false);
    beginPanoramic(*panoramic, rect);
}

// Turns a running selection into a panoramic capture without starting over: the panel is exchanged
// for the panoramic HUD, and the rectangle selected so far is kept. It needs a live selector,
// whose rectangle it reads.
void CaptureController::initiatePanoramicCapture() {
    RegionSelector* selector = m_selection->selector();
    if (!selector)
        return fail(noScreenText(), failedTitle());
    PanoramicScrollingViewController::Environment environment;
    environment.screens = m_screens;
    // The closure gets its own copy of the screens and so does not depend on this controller's
    // lifetime.
    const QList<Platform::ScreenInfo> screens = m_screens;
    environment.imageFromScreensRect =
        m_environment.liveScreenPicture
            ? m_environment.liveScreenPicture
            : [screens](const QRectF& r) { return liveImageFromScreensRect(r, screens); };
    auto panoramic = PanoramicScrollingViewController::create(std::move(environment));
    // The panel the selection had (the image-or-video choice) stays alive until the selector
    // has let go of it.
    const std::shared_ptr<SelectionPostController> previous = m_options->postControllerOwner;
    // The same options object was given to the selection in the constructor, so the changes reach
    // it too. They are complete before setCaptureOptions and setPostController make the selector
    // take them up.
    m_options->panoramicMode = true;
    m_options->showScrollButtons = false;
    m_options->showFullScreenButton = false;
    m_options->allowToggleAspectGuides = false;
    m_options->postControllerOwner = panoramic;
    // A plain pointer beside its owner: the two must be changed together, or this one could point
    // to a deleted panel.
    m_options->postController = panoramic.get();
    selector->setCaptureOptions(m_options);
    selector->setPostController(panoramic.get());
    panoramic->setDelegate(selector);
    const QRectF rect = selector->currentSelectionRect();
    panoramic->setWindowFrame(RectHelpers::generateHUDRectAroundCaptureRect(
                                  rect, QSizeF(PanoramicScrollingViewController::kHUDSize),
                                  m_options->postControllerSizeOffset, m_screens),
                              true, false);
    panoramic->orderFront();
    m_panoramic = panoramic;
    beginPanoramic(*panoramic, rect);
}

// The capture of `rect` is the HUD's from now on; its result ends this capture.
void CaptureController::beginPanoramic(PanoramicScrollingViewController& panoramic,
                                       const QRectF& rect) {
    // From here m_current is the panoramic controller's own capture object, so frame and metadata
    // have to be written after this line to end up in the result.
    m_current = panoramic.captureInfo();
    m_current->setFrameRect(rect);
    recordMetadataFromRect(rect);
    // Set before the capture begins, so that no result can come too early to be heard. The closure
    // holds this controller, which is why the destructor replaces it with an empty one.
    panoramic.setCaptureFinished([this](const std::shared_ptr<VistrelImageCapture>& capture) {
        m_current = capture;
        finish();
    });
    panoramic.beginScrollingCapture();
}

void CaptureController::selectionCancelled() {
    if (m_reported)
        return;
    // Set before the listener is called, so anything the listener sets off in reply cannot report
    // a second ending.
    m_reported = true;
    if (m_listener)
        m_listener->captureCancelled();
}

void CaptureController::selectionFailedWithError(const Platform::Error& error) {
    // The error's suggestion becomes the explaining text and its message the title.
    fail(error.recoverySuggestion, error.message);
}

bool CaptureController::selectWindowId(qint32 windowID) {
    if (m_options->panoramicMode) {
        // A panoramic capture takes the window's rectangle on the screen, scrolled by hand.
        for (const WindowInfoRef& window : m_selection->windowInfos())
            if (window->windowID() == windowID)
                return startPanoramicInRect(window->frame()), true;
        // The window may have left the list since it was picked; that counts as a cancellation,
        // not as a failure.
        selectionCancelled();
        return true;
    }
    DataCollector& collector = DataCollector::sharedDataCollector();
    // Only the usage counters depend on the mode here: mode 1 counts images and videos apart, mode
    // 2 has one key for both, and other modes are not counted.
    if (m_selection->currentSelectionMode() == 1)
        collector.incrementKey(m_options->videoMode ? QStringLiteral("Video Window Capture")
                                                    : QStringLiteral("Image Window Capture"),
                               m_options->videoMode ? QStringLiteral("Video")
                                                    : QStringLiteral("Capture"));
    else if (m_selection->currentSelectionMode() == 2)
        collector.incrementKey(QStringLiteral("Expose Capture"), QStringLiteral("Capture"));
    captureWindowId(windowID);
    return true;
}

bool CaptureController::selectScreen(quint64 index) {
    if (m_options->panoramicMode) {
        // Compared as unsigned before the cast to int, so an index too large for an int is refused
        // rather than cut down.
        if (index >= quint64(m_screens.size()))
            fail(noScreenText(), failedTitle());
        else
            startPanoramicInRect(m_screens.at(int(index)).frame);
        return true;
    }
    captureScreen(index);
    return true;
}

bool CaptureController::showAccessibilityPrompt() {
    // Not an ending: m_reported stays as it is, and the capture can still finish, fail or be
    // cancelled.
    if (m_listener)
        m_listener->showAccessibilityPrompt();
    return true;
}

bool CaptureController::selectRects(const QList<QRectF>& rects) {
    captureRects(rects);
    return true;
}

void CaptureController::captureRect(const QRectF& rect) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return fail(zeroSizeText(), failedTitle());
    const auto screens = ScreenLookup::screensIntersectingRect(rect, false, m_screens);
    if (screens.isEmpty())
        return fail(noScreenText(), failedTitle());
    if (m_options->videoMode) {
        // Only a rectangle equal to the screen's frame is counted as full screen; one point less
        // makes it a region.
        const bool wholeScreen = rect == screens.last().frame;
        DataCollector::sharedDataCollector().incrementKey(
            wholeScreen ? QStringLiteral("Fullscreen Video Capture")
                        : QStringLiteral("Video Region Capture"),
            QStringLiteral("Video"));
        // Makes videoCaptureFinished look up the window under the region. Recordings of a picked
        // window or a screen leave it unset.
        m_recordingRegion = true;
        return videoCaptureRect(rect, ScreenLookup::scaleFactor(screens.last()));
    }
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Image Region Capture"),
                                                      QStringLiteral("Capture"));
    // The region's picture is the capture itself, which the editor takes as it is: opaque, it
    // says so by its format.
    m_current->setCapture(imageFromScreensRect(rect, m_screens, frozenImages(),
                                               m_selection->screenImagesAreOpaque()));
    // Follows setCapture so that the pointer's piece is added to the region's picture.
    addCursorForCaptureRect(rect);
    recordMetadataFromRect(rect);
    m_current->setScale(scaleForRect(rect));
    m_current->setFrameRect(rect);
    finish();
}

void CaptureController::captureWindowId(qint32 windowID) {
    WindowInfoRef found;
    for (const WindowInfoRef& window : m_selection->windowInfos())
        if (window->windowID() == windowID && !window->isDesktop())
            found = window;
    if (!found) {
        Platform::log(QStringLiteral("The picked window %d is not in the window list"), windowID);
        return selectionCancelled();
    }
    const QRectF frame = found->frame();
    const auto screens = ScreenLookup::screensIntersectingRect(frame, false, m_screens);
    if (screens.isEmpty())
        return fail(noScreenText(), failedTitle());
    // A recording needs only the frame: it records the window's rectangle on the screen, not the
    // window's own picture.
    if (m_options->videoMode)
        return videoCaptureRect(frame, ScreenLookup::scaleFactor(screens.last()));
    // The window's own picture is fetched only for the window that was chosen, and not at all if
    // it is already known to be unavailable.
    if (found->image().isNull() && !found->imageUnavailable())
        WindowLevelHelpers::fillInImageForWindowInfos({found}, m_environment.sources.windowServer);
    const QImage shape = found->image();
    // Picked among all windows, the window may be covered: its own picture is the capture.
    const bool picked = m_selection->currentSelectionMode() == 2 && !shape.isNull();
    Platform::Bitmap grabbed =
        picked ? Platform::Bitmap(shape.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                  frame.size())
               : imageFromScreensRect(frame);
    // A window without a picture of its own has no mask, so the plain rectangle from the screens
    // is the capture.
    if (!picked && !grabbed.isNull() && !shape.isNull()) {
        QImage cut = grabbed.image();
        QPainter painter(&cut);
        // Where the window reaches past the screens they hold none of its pixels: its own
        // picture fills what they miss, under what the screens show of it.
        QRectF united;
        for (const Platform::ScreenInfo& screen : m_screens)
            united = united.isEmpty() ? screen.frame : united.united(screen.frame);
        if (!united.contains(frame)) {
            // DestinationOver paints beneath what is already there, so the window's picture shows
            // only where the cut is still transparent. This has to come before the mask, which
            // then trims both sources alike.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(cut.size())),
                              shape.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        // Only what lies inside the window's shape: its own picture's alpha is the mask.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // Each pixel is multiplied by the mask's alpha: a corner with alpha 0 disappears, and one
        // with alpha 128 keeps about half.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(cut.size())),
                          shape.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // Ends the painting before the image is shared with the Bitmap.
        painter.end();
        grabbed = Platform::Bitmap(cut, frame.size());
    }
    m_current->setCapture(grabbed);
    recordMetadataFromWindow(found.get());
    m_current->setScale(scaleForRect(frame));
    m_current->setFrameRect(frame);
    addCursorForCaptureRect(frame);
    finish();
}

void CaptureController::captureScreen(quint64 index) {
    // The index is used in both lists, and there may be fewer frozen pictures than screens.
    if (index >= quint64(m_screens.size()) || index >= quint64(frozenImages().size()))
        return fail(noScreenText(), failedTitle());
    if (m_options->videoMode) {
        const Platform::ScreenInfo& recorded = m_screens.at(int(index));
        DataCollector::sharedDataCollector().incrementKey(
            QStringLiteral("Fullscreen Video Capture"), QStringLiteral("Video"));
        return videoCaptureRect(recorded.frame, ScreenLookup::scaleFactor(recorded));
    }
    // Taken here because startFullScreenCapture did not; after another kind of start this replaces
    // the pointer noted then.
    captureCursor();
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Fullscreen Image Capture"),
                                                      QStringLiteral("Capture"));
    const Platform::ScreenInfo& screen = m_screens.at(int(index));
    const QImage& frozen = frozenImages().at(int(index));
    QImage image;
    // Both conditions are needed: the flag vouches for the pixels, and the format for their
    // layout. Any other picture goes on in its own format.
    if (m_selection->screenImagesAreOpaque() &&
        frozen.format() == QImage::Format_ARGB32_Premultiplied) {
        // The editor takes a picture without alpha as opaque without reading its pixels. An
        // opaque premultiplied pixel already is its RGB32 pixel: the screen's own memory under
        // a second header, which keeps it alive, rather than a copy as large as the screen.
        auto* held = new QImage(frozen);
        // constBits() leaves the pixels shared, and the clean-up function deletes the held image
        // with the last user of this one. The new header has a pixel ratio of 1, which the other
        // branch has to set itself.
        image = QImage(
            held->constBits(), held->width(), held->height(), held->bytesPerLine(),
            QImage::Format_RGB32, [](void* info) { delete static_cast<QImage*>(info); }, held);
    } else {
        image = frozen;
        image.setDevicePixelRatio(1);
    }
    m_current->setCapture(Platform::Bitmap(image, screen.frame.size()));
    recordMetadataFromWindow(nullptr);
    addCursorForCaptureRect(screen.frame);
    m_current->setScale(ScreenLookup::scaleFactor(screen));
    m_current->setFrameRect(screen.frame);
    finish();
}

// Moves a rectangle ahead of one it contains, so the smaller piece comes later in the list and
// lies on top. [small, big] becomes [big, small]: at i = 1, big contains the entry at j = 0 and
// moves there.
QList<QRectF> CaptureController::orderedRectsByZOrder(const QList<QRectF>& rects) {
    QList<QRectF> ordered = rects;
    for (qsizetype i = rects.size() - 1; i >= 0; --i) {
        const QRectF& r = rects.at(i);
        const qsizetype at = ordered.indexOf(r);
        for (qsizetype j = 0; j <= i && j < ordered.size(); ++j) {
            const QRectF& s = ordered.at(j);
            // contains() is true for equal rectangles as well; the first test keeps duplicates
            // from being moved around each other. `r` refers to the untouched input, so moving
            // entries in `ordered` does not change it.
            if (s != r && r.contains(s)) {
                ordered.move(at, j);
                break;
            }
        }
    }
    return ordered;
}

void CaptureController::captureRects(const QList<QRectF>& rects) {
    if (rects.isEmpty())
        return selectionCancelled();
    QRectF unionRect;
    qreal scale = 0;
    bool mixed = false;
    QList<CaptureChunkRef> chunks;
    for (const QRectF& rect : orderedRectsByZOrder(rects)) {
        // One empty rectangle fails the whole capture. m_current is filled only after the loop, so
        // no half-built list of pieces is left in it.
        if (rect.width() <= 0 || rect.height() <= 0)
            return fail(zeroSizeText(), failedTitle());
        // Each region the opaque screens cover comes without alpha, as a single one does.
        const Platform::Bitmap image = imageFromScreensRect(rect, m_screens, frozenImages(),
                                                            m_selection->screenImagesAreOpaque());
        if (image.isNull())
            return fail(noScreenText(), failedTitle());
        // The scale the picture really has: 600 pixels for 300 points give 2. If the regions
        // disagree, the capture as a whole is given 1.
        const qreal s = image.image().width() / rect.width();
        if (scale != 0 && s != scale)
            mixed = true;
        scale = s;
        unionRect = unionRect.isEmpty() ? rect : unionRect.united(rect);
        chunks << VistrelImageCaptureChunk::chunk(image, rect.topLeft());
    }
    if (m_cursorImage) {
        // Placed at its position on the screens for now; the loop below shifts it together with
        // the regions. It does not widen unionRect, so the pointer never enlarges the frame.
        m_cursorChunk = VistrelImageCaptureChunk::chunk(*m_cursorImage, m_cursorLocation);
        chunks << m_cursorChunk;
    }
    for (const CaptureChunkRef& chunk : chunks)
        chunk->setOrigin(chunk->origin() - unionRect.topLeft());
    m_current->setCaptureImages(chunks);
    m_current->setScale(mixed ? 1 : scale);
    m_current->setFrameRect(unionRect);
    recordMetadataFromWindow(nullptr);
    finish();
}

void CaptureController::finish() {
    if (m_reported)
        return;
    m_reported = true;
    // The pointer's piece is also passed by itself, so the listener can tell it from the other
    // pieces; it is null when there is none.
    if (m_listener)
        m_listener->captureFinished(m_current, m_cursorChunk);
}

void CaptureController::fail(const QString& reason, const QString& title) {
    // Later failures are dropped without a sound once an ending has been reported.
    if (m_reported)
        return;
    m_reported = true;
    if (m_listener)
        m_listener->captureFailed(reason, title);
}

// --- recording ----------------------------------------------------------------------------------

void CaptureController::videoCaptureRect(const QRectF& rect, double scale) {
    // Made for the first recording and kept, so a recording after a restarted selection uses the
    // same controller.
    if (!m_recording) {
        VideoRecordingEnvironment environment = m_environment.recording;
        if (environment.screens.isEmpty())
            environment.screens = m_screens;
        // The closure may hold this controller because the recording controller that keeps it is a
        // member here. Its pictures come from the frozen screens.
        if (!environment.pictureOfRect)
            environment.pictureOfRect = [this](const QRectF& r) {
                return imageFromScreensRect(r).image();
            };
        m_recording = std::make_unique<VideoRecordingController>(
            static_cast<VideoRecordingListener*>(this), m_options, std::move(environment));
    }
    m_recording->videoCaptureRect(rect, scale);
    // The panel can be of another kind, or there may be none; the cast gives null for both.
    if (auto* panel = dynamic_cast<VideoSelectionPanel*>(m_options->postController))
        panel->countDownStarted();
}

void CaptureController::videoRecordingStarted() {
    // Once the recording runs, the selection need no longer hold the frozen screens.
    m_selection->releasePictures();
    if (m_listener)
        m_listener->videoRecordingStarted();
}

void CaptureController::videoRecordingStopped() {
    if (m_listener)
        m_listener->videoRecordingStopped();
}

void CaptureController::videoRecordingWindowSwitched() {
    if (m_listener)
        m_listener->videoRecordingWindowSwitched();
}

void CaptureController::videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& capture) {
    if (m_reported)
        return;
    // Sets the mark itself instead of calling finish(), because a movie goes to a different
    // listener method.
    m_reported = true;
    // The window under the recorded region's centre as it is now names the movie; a picked
    // window or a screen keeps the empty details it was made with.
    if (m_recordingRegion && capture && capture->captureMetadata()) {
        // The window list dates from the selection, and windows may have moved since, so it is
        // read again before the search.
        m_selection->captureWindowRects();
        // The movie's frame counts downwards while the window frames count upwards, hence the flip
        // before they are compared.
        const QPointF centre = RectHelpers::flippedRect(capture->frame(), m_screens).center();
        for (const WindowInfoRef& window : m_selection->windowInfos()) {
            if (!window->frame().contains(centre))
                continue;
            // The first window holding the centre ends the search even if it is the desktop; the
            // movie then keeps its empty details.
            if (!window->isDesktop()) {
                CaptureWindowRecord record;
                record.appName = window->appName();
                record.windowName = window->name();
                record.appVersion = window->appVersion();
                record.appBuildNumber = window->appBuildNumber();
                record.ownerPID = window->ownerPID();
                capture->captureMetadata()->readFromWindowRecord(record);
            }
            break;
        }
    }
    if (m_listener)
        m_listener->videoCaptureFinished(capture);
}

void CaptureController::videoRecordingCancelled() {
    selectionCancelled();
}

void CaptureController::videoRecordingFailed(const QString& reason, const QString& title) {
    fail(reason, title);
}

void CaptureController::videoRecordingRestartSelection(const QRectF& rect) {
    // The user goes back to adjusting the rectangle: the panel returns to its first state, and
    // m_reported is not touched, so the same capture can still end normally.
    if (auto* panel = dynamic_cast<VideoSelectionPanel*>(m_options->postController))
        panel->setupInitialState();
    m_selection->startModifyRegion(rect);
}

// --- scrolling ----------------------------------------------------------------------------------

bool CaptureController::selectScrollingWindowId(qint32 windowID,
                                                const AccessibilityElementRef& area,
                                                qint32 direction) {
    captureScrolling(windowID, area, direction);
    return true;
}

// Prepares a scrolling capture in stages: find the window, work out the area and the wheel point
// in pixels, get a window server and an input source, describe the job, and start a creator for
// it. Each stage can end in failWith; after the start, the result comes through the creator's
// callbacks.
void CaptureController::captureScrolling(qint32 windowID, const AccessibilityElementRef& area,
                                         qint32 direction) {
    const auto failWith = [this](const Platform::Error& error) {
        fail(ScrollingCaptureErrors::alertTextFor(error),
             ScrollingCaptureErrors::alertTitleFor(error));
    };
    // The tips learn of it through the shared store, which the editor replays.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Scrolling Capture"),
                                                      QStringLiteral("Capture"));
    DataCollector::incrementInAppMessageWithTrigger(QStringLiteral("%1: %2").arg(
        QStringLiteral("Capture"), QStringLiteral("Scrolling Capture")));
    WindowInfoRef found;
    for (const WindowInfoRef& window : m_selection->windowInfos())
        if (window->windowID() == windowID && !window->isDesktop())
            found = window;
    if (!found) {
        Platform::log(QStringLiteral("Scrolling capture: the window %d is not in the window list"),
                      windowID);
        return failWith(ScrollingCaptureErrors::cannotScroll());
    }
    Platform::Accessibility::AccessibilityService& service =
        m_environment.accessibility ? *m_environment.accessibility
                                    : Platform::Accessibility::AccessibilityService::system();
    // The area and the wheel point, y-up points.
    QRectF areaRect;
    QPointF pointer;
    // The area comes in two kinds: a WindowScrollTarget brings its rectangle and wheel point
    // along, while an accessibility element is measured through the service and clipped to the
    // window. A null area leaves areaRect empty and fails just below.
    if (const auto target = std::dynamic_pointer_cast<WindowScrollTarget>(area)) {
        areaRect = target->rect();
        pointer = target->pointer();
    } else if (area) {
        // The area without its bars: they move along as it scrolls.
        const AccessibilityQueries ax(service);
        const QRectF topLeft = ax.viewportOfScrollArea(area->element());
        areaRect = RectHelpers::flippedRect(topLeft, m_screens).intersected(found->frame());
        pointer = areaRect.center();
    }
    if (areaRect.isEmpty())
        return failWith(ScrollingCaptureErrors::cannotScroll());
    // From y-up points to y-down pixels: at scale 2, a flipped area (100, 50, 400 × 300) becomes
    // (200, 100, 800 × 600).
    const double scale = scaleForRect(areaRect);
    const QRectF topLeft = RectHelpers::flippedRect(areaRect, m_screens);
    const QRect areaPixels(qRound(topLeft.x() * scale), qRound(topLeft.y() * scale),
                           qRound(topLeft.width() * scale), qRound(topLeft.height() * scale));
    QPoint wheel = (RectHelpers::flippedPoint(pointer, m_screens) * scale).toPoint();
    // The wheel has to turn over the area that is to scroll, so a point outside it is replaced by
    // the centre.
    if (!areaPixels.contains(wheel))
        wheel = areaPixels.center();

    // A copy, so that the defaults filled in below do not change m_environment.
    WheelScrollingCapturer::Environment environment = m_environment.scrolling;
    Platform::Error error;
    if (!environment.windows) {
        // Built from an empty owner, this shared pointer does not own the window server and never
        // deletes it; the one passed in must outlive the capture.
        if (m_environment.sources.windowServer)
            environment.windows = std::shared_ptr<Platform::Display::WindowServer>(
                std::shared_ptr<void>(), m_environment.sources.windowServer);
        else
            environment.windows = Platform::Display::WindowServer::current(&error);
    }
    if (!environment.input)
        environment.input = Platform::Display::InputSynthesizer::current(&error);
    if (!environment.windows || !environment.input) {
        Platform::log(QStringLiteral("Scrolling capture: %@"), error.description());
        // The suggestion is preferred over the message. The full stop is added only to a real
        // text, so an empty one stays empty.
        const QString text =
            error.recoverySuggestion.isEmpty() ? error.message : error.recoverySuggestion;
        return failWith(ScrollingCaptureErrors::scrollingErrorWithTitle(
            QString(), text.isEmpty() ? QString() : text + QLatin1Char('.'), 1));
    }
    ScrollingCaptureDescription description;
    description.windowToCapture = found;
    description.targetScrollArea = area;
    description.direction = direction;
    // The window server's own record is needed for the frame in pixels. An id still 0 after the
    // loop means that the window is not in its list.
    for (const Platform::Display::WindowRecord& record : environment.windows->windowList())
        if (record.id == quint32(windowID))
            description.window = record;
    if (description.window.id == 0)
        return failWith(ScrollingCaptureErrors::cannotScroll());
    // Relative to the window and clipped to it: the area (200, 100, 800 × 600) in a window at
    // (150, 80) measuring 1000 × 800 becomes (50, 20, 800 × 600). The wheel point, in contrast,
    // stays relative to the desktop.
    description.viewport = areaPixels.translated(-description.window.frame.topLeft())
                               .intersected(QRect(QPoint(0, 0), description.window.frame.size()));
    description.wheelPoint = wheel;
    Platform::log(QStringLiteral("Scrolling capture of window %d: %d × %d pixels"), windowID,
                  description.viewport.width(), description.viewport.height());

    GenericScrollingCapturer::Environment accessible;
    accessible.accessibility = &service;
    accessible.windows = environment.windows;
    const bool firefox =
        ScrollingCaptureFactory::isFirefox(ScrollingCaptureFactory::ownerOf(description));
    // `environment` is given away here, so it must not be read afterwards; `accessible` took its
    // share of the window server before.
    m_scrollingCreator = ScrollingCaptureFactory::creatorForDescription(description, accessible,
                                                                        std::move(environment));
    // The callbacks are stored in the creator itself, so a strong pointer in them would keep it
    // alive for ever. `current` also ignores calls from a creator that is no longer the one in
    // m_scrollingCreator.
    const std::weak_ptr<BaseScrollingCaptureCreator> running = m_scrollingCreator;
    const auto current = [this, running] {
        return running.lock() && running.lock() == m_scrollingCreator;
    };
    m_scrollingCreator->captureCancelledBlock = [this, current] {
        if (!current())
            return;
        // Dropped before the report, so the capture no longer counts as running when the listener
        // hears of it.
        m_scrollingCreator.reset();
        hideProgressWindow();
        Platform::log(QStringLiteral("Scrolling capture cancelled"));
        selectionCancelled();
    };
    if (area && !std::dynamic_pointer_cast<WindowScrollTarget>(area)) {
        // A browser's area holds its page as a web document, which knows its address.
        m_scrollingCreator->webAddressLookup = [&service, element = area->element()] {
            return ScrollingCaptureFactory::webAddressOfArea(service, element);
        };
    }
    m_scrollingCreator->processingStartedBlock = [this, current] {
        if (current())
            updateToProcessingStatus();
    };
    // Must come before the observers are added: it begins with hideProgressWindow, which clears
    // m_scrollingObservers. The wheel point is turned back into points for it.
    showProgressWindowForTargetFrame(found->frame(), QPointF(wheel) / scale);
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_scrollingObservers.push_back(center.addObserverOnMainQueue(
        QString::fromLatin1(ScrollingCaptureNotifications::kCancelled), nullptr,
        [this](const Platform::Notification&) { scrollingCancelled(); }));
    m_scrollingObservers.push_back(center.addObserverOnMainQueue(
        QString::fromLatin1(ScrollingCaptureNotifications::kStopped), nullptr,
        [this](const Platform::Notification&) { scrollingStopped(); }));
    // Started last, once callbacks, progress window and observers are all in place, so that no
    // event of the run is missed.
    m_scrollingCreator->startWithCompletionBlock(
        [this, current, found, areaRect](const Platform::Bitmap& image, const Platform::Error&) {
            if (!current())
                return;
            // Read before the reset below, which gives up the creator that knows the address.
            const QString webURL = m_scrollingCreator->webURL();
            m_scrollingCreator.reset();
            hideProgressWindow();
            VistrelSharedUserDefaults::standardUserDefaults().setBool(
                true,
                QString::fromLatin1(OnboardingConstants::onboardingTookScrollingPanoCapturePref));
            finishScrolling(image, found, areaRect, webURL);
        },
        [this, current, failWith, firefox](const Platform::Error& failure) {
            if (!current())
                return;
            // This too has to be asked before the creator goes. Only a Firefox window whose
            // content did not move gets the panoramic offer; other failures are reported as they
            // are.
            const bool stuck = m_scrollingCreator->contentNeverMoved();
            m_scrollingCreator.reset();
            hideProgressWindow();
            if (firefox && stuck)
                return offerPanoramicCaptureForFirefox();
            failWith(failure);
        });
}

void CaptureController::showProgressWindowForTargetFrame(const QRectF& frame,
                                                         const QPointF& wheelPoint) {
    hideProgressWindow();
    m_progress = std::make_unique<ScrollingProgressWindowController>();
    m_progress->setShouldShowCancelButton(m_scrollingCreator && m_scrollingCreator->cancellable());
    // The shields show the screens as they were, over which the window scrolls in its hole.
    QList<ClickStopperWindows::Screen> shields;
    // There can be fewer frozen pictures than screens; a screen without one gets a null picture.
    const QList<QImage>& frozen = frozenImages();
    for (int i = 0; i < m_screens.size(); ++i)
        shields << ClickStopperWindows::Screen{
            RectHelpers::flippedRect(m_screens.at(i).frame, m_screens).toRect(),
            i < frozen.size() ? frozen.at(i) : QImage()};
    const QRect target = RectHelpers::flippedRect(frame, m_screens).toRect();
    m_shields = std::make_unique<ClickStopperWindows>();
    m_shields->show(shields, target);
    m_progress->setTopMessage(localized("Capturing the content."));
    m_progress->setBottomMessage(localized("Please wait for Vistrel to finish scrolling."));
    m_progress->showCenteredOn(target, wheelPoint.toPoint());
}

// May be called with nothing on show, as the destructor and the start of a new progress window do.
// Clearing the observers means that a late cancel or stop notification no longer arrives here.
void CaptureController::hideProgressWindow() {
    if (m_shields)
        m_shields->hide();
    m_shields.reset();
    if (m_progress)
        m_progress->close();
    m_progress.reset();
    m_scrollingObservers.clear();
}

void CaptureController::updateToProcessingStatus() {
    if (!m_progress)
        return;
    m_progress->setTopMessage(localized("Finishing up the capture."));
    m_progress->setBottomMessage(localized("Please wait."));
    // The scrolling is over by now: the window gives up its raised level and its stop button, and
    // the shields are hidden. They are destroyed later, in hideProgressWindow.
    m_progress->setWindowLevelToNormal();
    m_progress->hideStopButton();
    if (m_shields)
        m_shields->hide();
}

void CaptureController::scrollingCancelled() {
    if (m_progress) {
        m_progress->setTopMessage(localized("Canceling..."));
        m_progress->setBottomMessage(localized("Please wait."));
    }
    // Only asks the creator to cancel. The cancellation is reported from captureCancelledBlock, so
    // the progress window stays up with the new text until then.
    if (m_scrollingCreator)
        m_scrollingCreator->cancelCapture();
}

void CaptureController::scrollingStopped() {
    if (m_progress) {
        m_progress->setTopMessage(localized("Stopping..."));
        m_progress->setBottomMessage(localized("Please wait."));
    }
    // Asks for an early end without reporting anything; the outcome still arrives through the
    // blocks given to startWithCompletionBlock.
    if (m_scrollingCreator)
        m_scrollingCreator->stopCapture();
}

Platform::Alert CaptureController::setupFirefoxPanoramicAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = localized("Scrolling window capture is not available in Firefox");
    alert.informativeText =
        localized("Capture with Panoramic scrolling or use a different web browser.");
    // The order carries meaning: offerPanoramicCaptureForFirefox takes the first button for the
    // panoramic capture and the third for the help page.
    alert.buttons = {localized("Start Panoramic Capture"), localized("Cancel"),
                     localized("Learn More")};
    return alert;
}

void CaptureController::offerPanoramicCaptureForFirefox() {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString warning = QLatin1String(keySharedPref_DisplayFirefoxPanoramicScrollWarning);
    const bool ask = shared.boolForKey(warning);
    Platform::log(QStringLiteral("Firefox does not scroll by the wheel: %@"),
                  ask ? QStringLiteral("the alert offers a panoramic capture")
                      : QStringLiteral("a panoramic capture"));
    if (ask)
        shared.setBool(false, warning);
    // After the progress window and the shields have left the screens.
    Platform::DispatchQueue::main()->async([this, alive = std::weak_ptr<bool>(m_alive), ask] {
        // The controller may be deleted before the queue gets here. m_alive goes with it, so an
        // expired pointer means that no member may be touched.
        if (alive.expired())
            return;
        if (!ask)
            return startPanoramicCaptureInstead();
        Platform::Alert alert = setupFirefoxPanoramicAlert();
        const int response = alert.runModal();
        // The modal alert runs an event loop in which the controller can also be deleted, so the
        // test is repeated.
        if (alive.expired())
            return;
        if (response == Platform::Alert::kFirstButtonReturn)
            return startPanoramicCaptureInstead();
        // The cancellation is reported before the help opens. What follows uses only the local
        // response and the shared launcher, so it does not matter if the listener lets go of the
        // controller.
        selectionCancelled();
        if (response == Platform::Alert::kThirdButtonReturn)
            HelpLauncher::shared().launchHelpWithRedirect(
                QLatin1String(kHelpRedirectOnboarding_PanoramicCapture));
    });
}

void CaptureController::startPanoramicCaptureInstead() {
    if (m_reported)
        return;
    // Handing over to a panoramic capture is an ending like the others: this controller reports
    // nothing more afterwards.
    m_reported = true;
    if (m_listener)
        m_listener->startPanoramicCapture();
}

void CaptureController::finishScrolling(const Platform::Bitmap& image, const WindowInfoRef& window,
                                        const QRectF& area, const QString& webURL) {
    const double scale = scaleForRect(area);
    // The stitched picture is usually taller than the area: 1600 × 6000 pixels at scale 2 are 800
    // × 3000 points. For an area (100, 200, 800 × 600) the top edge is 800, so the frame starts at
    // y 800 - 3000 = -2200, below the screen.
    const QSizeF points(image.image().width() / scale, image.image().height() / scale);
    QImage pixels = image.image();
    pixels.setDevicePixelRatio(1);
    m_current->setCapture(Platform::Bitmap(pixels, points));
    recordMetadataFromWindow(window.get());
    m_current->setScale(scale);
    // The stitched picture hangs down from the area's top edge.
    m_current->setFrameRect(
        QRectF(area.x(), area.bottom() - points.height(), points.width(), points.height()));
    // An empty address is not written, so m_current keeps what it had.
    if (!webURL.isEmpty())
        m_current->setWebURL(webURL);
    finish();
}
