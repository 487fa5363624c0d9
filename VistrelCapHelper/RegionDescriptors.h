/*
 * Declares stateless screen helpers and two objects that can be archived: a region described by
 * its frame and the screen layout around it, and a keeper holding a list of such regions through
 * shared pointers. Screen lists come in as arguments whose default is evaluated anew at each call,
 * so two calls in a row may see different layouts unless the caller passes one list to both.
 * Descriptors are compared by their frame alone; the screen name, index and count play no part in
 * it.
 */
#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Desktop/Screens.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

// The capture helper's screen operations (scale, lookup, pictures) and the remembered capture
// regions with the screen layout they belong to. Screen lists default to the current screens.
class ScreenOperations {
public:
    using Screen = Platform::ScreenInfo;
    using ScreenList = QList<Platform::ScreenInfo>;

    static qreal scaleFactor(const Screen& screen);
    // The result is optional because a rectangle need not lie on a listed screen; test it before
    // use.
    static std::optional<Screen>
    screenContainingRect(const QRectF& rect, const ScreenList& screens = Platform::Screens::all());
    static std::optional<Screen>
    screenWithMenuBar(const ScreenList& screens = Platform::Screens::all());
    static QRectF pixelRectFromPointRect(const Screen& screen, const QRectF& rect);
    static QRectF pointRectFromPixelRect(const Screen& screen, const QRectF& rect);
    static QPointF pointFromPixelPoint(const Screen& screen, const QPointF& size);
    // The monitor's name as the display server has it; X has no product names without EDID.
    static QString name(const Screen& screen);
    static QString description(const Screen& screen);
    static std::optional<Screen>
    screenWithName(const QString& name, const ScreenList& screens = Platform::Screens::all());

    static QImage screenImageInRect(const QRectF& rect);
    // Null when the picture is less than 2 pixels wide.
    static QImage captureScreenImageInRect(const QRectF& rect);
    static QImage captureImage(const Screen& screen);
    // The default list is read when the call is made, not when the program starts, so screens
    // plugged in since then are included.
    static QList<QImage> captureImages(const ScreenList& screens = Platform::Screens::all());
    static QImage thumbnailWithScale(const Screen& screen, qreal scale,
                                     const QRectF& overlayRegion);
    // The image is taken by non-const reference and changed in place. QImage shares its data
    // implicitly, so painting detaches it and other copies of the picture keep their pixels.
    static void drawRegionRect(const Screen& screen, const QRectF& region, QImage& image);

    static QRectF desktopRect(const ScreenList& screens = Platform::Screens::all());
    // (-min x, -min y) over all screen origins and 0: both 0 or more.
    static QPointF calcOriginOffset(const ScreenList& screens = Platform::Screens::all());
};

class RegionDescriptor : public Platform::Object {
public:
    using ScreenList = QList<Platform::ScreenInfo>;

    // The menu-bar screen.
    static std::shared_ptr<RegionDescriptor>
    make(const ScreenList& screens = Platform::Screens::all());
    static std::shared_ptr<RegionDescriptor>
    withScreen(const Platform::ScreenInfo& screen,
               const ScreenList& screens = Platform::Screens::all());
    static std::shared_ptr<RegionDescriptor>
    withFrame(const QRectF& frame, const ScreenList& screens = Platform::Screens::all());
    // The screen may be std::nullopt but has no default, so a caller without one has to say so.
    static std::shared_ptr<RegionDescriptor>
    withPixelSize(const QSizeF& pixels, const std::optional<Platform::ScreenInfo>& screen,
                  const ScreenList& screens = Platform::Screens::all());
    static std::shared_ptr<RegionDescriptor>
    withPixelRect(const QRectF& pixels, const std::optional<Platform::ScreenInfo>& screen,
                  const ScreenList& screens = Platform::Screens::all());

    QString className() const override { return QStringLiteral("RegionDescriptor"); }
    QString description() const override;

    // Both comparisons below read this field and nothing else, so changing it on a shared
    // descriptor also changes which regions that descriptor equals.
    QRectF frame;
    QString screenName;
    // Index and count are both 0 in a default-built descriptor.
    quint64 screenIndex = 0;
    quint64 screenCount = 0;

    // For a frame of (100, 50, 800, 600) the origin is (100, 50), the width 800 and the height
    // 600.
    QPointF origin() const { return frame.topLeft(); }
    qreal width() const { return frame.width(); }
    qreal height() const { return frame.height(); }
    // The screen that holds the whole frame; logs "[RegionDescriptor screen] == nil" without one.
    std::optional<Platform::ScreenInfo>
    screen(const ScreenList& screens = Platform::Screens::all()) const;
    bool isValid(const ScreenList& screens = Platform::Screens::all()) const;
    // Takes the screen list as an argument, as pixelWidth() and pixelHeight() do; pass one list to
    // all three when the values have to agree with each other.
    QRectF pixelFrame(const ScreenList& screens = Platform::Screens::all()) const;
    qreal pixelWidth(const ScreenList& screens = Platform::Screens::all()) const;
    qreal pixelHeight(const ScreenList& screens = Platform::Screens::all()) const;
    QString menuItemTitle(const ScreenList& screens = Platform::Screens::all()) const;
    // QRectF compares approximately, so tiny floating-point differences still count as the same
    // region.
    bool refersToSameRegionAs(const RegionDescriptor& other) const { return frame == other.frame; }
    // Position is ignored: 800 x 600 at (0, 0) and 800 x 600 at (100, 50) have the same size but
    // are not the same region.
    bool hasSameSizeAs(const RegionDescriptor& other) const {
        return frame.size() == other.frame.size();
    }
    // Returns a plain screen where screen() returns an optional, so the caller gets no empty
    // result to test for.
    static Platform::ScreenInfo
    getScreenForRegion(const QRectF& rect, const ScreenList& screens = Platform::Screens::all());

    QByteArray archive() const;
    static std::shared_ptr<RegionDescriptor> unarchive(const QByteArray& data);
    static void registerArchiveClass();
};

class RegionKeeper : public Platform::Object {
public:
    // Each call makes a new keeper; nothing is shared between two callers.
    static std::shared_ptr<RegionKeeper> emptyRegionKeeper() {
        return std::make_shared<RegionKeeper>();
    }
    QString className() const override { return QStringLiteral("RegionKeeper"); }

    bool alreadyKnowAboutThisRegion(const RegionDescriptor& region) const;
    // Newest first, no second entry for one frame.
    void rememberRegion(const std::shared_ptr<RegionDescriptor>& region);
    // Keeps the three newest.
    QByteArray archive();
    static std::shared_ptr<RegionKeeper> unarchive(const QByteArray& data);
    static void registerArchiveClass();

    // The entries are shared, so altering a descriptor elsewhere alters it here too. Writing to
    // the list directly bypasses the order and the duplicate rule that rememberRegion() keeps.
    QList<std::shared_ptr<RegionDescriptor>> regionDescriptors;
    // The bound belongs to archive(): with five regions remembered, the two oldest are left out.
    static constexpr qsizetype kMaxArchivedRegions = 3;
};
