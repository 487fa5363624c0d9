#include "VistrelCapHelper/RegionDescriptors.h"

#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"

#include <QPainter>

#include <limits>

using Platform::ScreenInfo;

qreal ScreenOperations::scaleFactor(const Screen& screen) {
    return screen.backingScale > 0 ? screen.backingScale : 1;
}

std::optional<ScreenInfo> ScreenOperations::screenContainingRect(const QRectF& rect,
                                                                 const ScreenList& screens) {
    for (const Screen& screen : screens)
        if (screen.frame.intersected(rect) == rect && !rect.isEmpty())
            return screen;
    return std::nullopt;
}

std::optional<ScreenInfo> ScreenOperations::screenWithMenuBar(const ScreenList& screens) {
    if (screens.isEmpty())
        return std::nullopt;
    return screens.constFirst();
}

QRectF ScreenOperations::pixelRectFromPointRect(const Screen& screen, const QRectF& rect) {
    const qreal s = scaleFactor(screen);
    return QRectF(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s);
}

QRectF ScreenOperations::pointRectFromPixelRect(const Screen& screen, const QRectF& rect) {
    const qreal s = scaleFactor(screen);
    return QRectF(rect.x() / s, rect.y() / s, rect.width() / s, rect.height() / s);
}

QPointF ScreenOperations::pointFromPixelPoint(const Screen& screen, const QPointF& size) {
    const QRectF points = pointRectFromPixelRect(screen, QRectF(0, 0, size.x(), size.y()));
    return QPointF(points.width(), points.height());
}

QString ScreenOperations::name(const Screen& screen) {
    return screen.name;
}

QString ScreenOperations::description(const Screen& screen) {
    const QRectF& f = screen.frame;
    return Platform::format(QStringLiteral("%@, name = %@, frame = %@"),
                            QStringLiteral("Screen %1").arg(screen.id), name(screen),
                            QStringLiteral("{{%1, %2}, {%3, %4}}")
                                .arg(f.x())
                                .arg(f.y())
                                .arg(f.width())
                                .arg(f.height()));
}

std::optional<ScreenInfo> ScreenOperations::screenWithName(const QString& wanted,
                                                           const ScreenList& screens) {
    for (const Screen& screen : screens)
        if (name(screen) == wanted)
            return screen;
    return std::nullopt;
}

QImage ScreenOperations::screenImageInRect(const QRectF& rect) {
    return StaticScreenCapture::createScreenBitmapRepWithRect(rect);
}

QImage ScreenOperations::captureScreenImageInRect(const QRectF& rect) {
    QImage image = screenImageInRect(rect);
    return image.width() >= 2 ? image : QImage();
}

QImage ScreenOperations::captureImage(const Screen& screen) {
    return captureScreenImageInRect(screen.frame);
}

QList<QImage> ScreenOperations::captureImages(const ScreenList& screens) {
    QList<QImage> images;
    for (const Screen& screen : screens)
        images << captureImage(screen);
    return images;
}

void ScreenOperations::drawRegionRect(const Screen& screen, const QRectF& region, QImage& image) {
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, image.width(), image.height()), QColor(0, 0, 0, 128));
    QRectF r = region.translated(-screen.frame.topLeft());
    if (scaleFactor(screen) != 1)
        r = pixelRectFromPointRect(screen, r);
    // The image is y-down: flip the y-up region against its height.
    r.moveTop(image.height() - r.y() - r.height());
    painter.fillRect(r, QColor(0, 255, 0, 51));
    painter.setPen(QPen(QColor(0, 255, 0), 14));
    painter.drawRect(r);
}

QImage ScreenOperations::thumbnailWithScale(const Screen& screen, qreal scale,
                                            const QRectF& overlayRegion) {
    QImage picture = screenImageInRect(screen.frame);
    if (picture.width() <= 1 || picture.height() <= 1)
        return {};
    picture.setDevicePixelRatio(1);
    if (overlayRegion != QRectF(0, 0, 0, 0))
        drawRegionRect(screen, overlayRegion, picture);
    const QSize size = (screen.frame.size() * scale).toSize();
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRectF ScreenOperations::desktopRect(const ScreenList& screens) {
    QRectF all;
    for (const Screen& screen : screens)
        all = all.isNull() ? screen.frame : all.united(screen.frame);
    return all;
}

QPointF ScreenOperations::calcOriginOffset(const ScreenList& screens) {
    qreal minX = 0;
    qreal minY = 0;
    for (const Screen& screen : screens) {
        minX = std::min(minX, screen.frame.x());
        minY = std::min(minY, screen.frame.y());
    }
    return QPointF(-minX, -minY);
}

namespace {

std::shared_ptr<RegionDescriptor> describe(const ScreenInfo& screen,
                                           const RegionDescriptor::ScreenList& screens) {
    auto region = std::make_shared<RegionDescriptor>();
    region->screenName = ScreenOperations::name(screen);
    region->frame = screen.frame;
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (screens[i].id == screen.id)
            region->screenIndex = quint64(i);
    region->screenCount = quint64(screens.size());
    return region;
}

ScreenInfo menuBarScreen(const RegionDescriptor::ScreenList& screens) {
    return screens.isEmpty() ? ScreenInfo() : screens.constFirst();
}

} // namespace

std::shared_ptr<RegionDescriptor> RegionDescriptor::make(const ScreenList& screens) {
    return describe(menuBarScreen(screens), screens);
}

std::shared_ptr<RegionDescriptor> RegionDescriptor::withScreen(const ScreenInfo& screen,
                                                               const ScreenList& screens) {
    return describe(screen, screens);
}

ScreenInfo RegionDescriptor::getScreenForRegion(const QRectF& rect, const ScreenList& screens) {
    for (const ScreenInfo& screen : screens)
        if (screen.frame.intersects(rect))
            return screen;
    return menuBarScreen(screens);
}

std::shared_ptr<RegionDescriptor> RegionDescriptor::withFrame(const QRectF& frame,
                                                              const ScreenList& screens) {
    auto region = describe(getScreenForRegion(frame, screens), screens);
    region->frame = frame;
    return region;
}

std::shared_ptr<RegionDescriptor>
RegionDescriptor::withPixelSize(const QSizeF& pixels, const std::optional<ScreenInfo>& given,
                                const ScreenList& screens) {
    const ScreenInfo screen = given ? *given : menuBarScreen(screens);
    const QRectF screenPixels = ScreenOperations::pixelRectFromPointRect(screen, screen.frame);
    const QRectF pixelRect(screenPixels.x(),
                           screenPixels.y() + screenPixels.height() - pixels.height(),
                           pixels.width(), pixels.height());
    auto region = describe(screen, screens);
    region->frame = ScreenOperations::pointRectFromPixelRect(screen, pixelRect);
    return region;
}

std::shared_ptr<RegionDescriptor>
RegionDescriptor::withPixelRect(const QRectF& pixels, const std::optional<ScreenInfo>& given,
                                const ScreenList& screens) {
    const ScreenInfo screen = given ? *given : menuBarScreen(screens);
    auto region = describe(screen, screens);
    region->frame = ScreenOperations::pointRectFromPixelRect(screen, pixels);
    return region;
}

std::optional<ScreenInfo> RegionDescriptor::screen(const ScreenList& screens) const {
    const auto found = ScreenOperations::screenContainingRect(frame, screens);
    if (!found)
        Platform::log(QStringLiteral("[RegionDescriptor screen] == nil"));
    return found;
}

bool RegionDescriptor::isValid(const ScreenList& screens) const {
    return ScreenOperations::screenContainingRect(frame, screens).has_value();
}

QRectF RegionDescriptor::pixelFrame(const ScreenList& screens) const {
    const auto s = screen(screens);
    return s ? ScreenOperations::pixelRectFromPointRect(*s, frame) : QRectF(0, 0, 0, 0);
}

qreal RegionDescriptor::pixelWidth(const ScreenList& screens) const {
    const auto s = screen(screens);
    return frame.width() * (s ? ScreenOperations::scaleFactor(*s) : 1);
}

qreal RegionDescriptor::pixelHeight(const ScreenList& screens) const {
    const auto s = screen(screens);
    return frame.height() * (s ? ScreenOperations::scaleFactor(*s) : 1);
}

QString RegionDescriptor::menuItemTitle(const ScreenList& screens) const {
    return Platform::format(Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%d x %d")),
                            int(pixelWidth(screens)), int(pixelHeight(screens)));
}

QString RegionDescriptor::description() const {
    return Platform::format(QStringLiteral("screenName:%@ num:%d of %d origin:%f, %f size:%f x %f"),
                            screenName, int(screenIndex + 1), int(screenCount), frame.x(),
                            frame.y(), frame.width(), frame.height());
}

void RegionDescriptor::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QStringLiteral("RegionDescriptor");
    archiveClass.make = [] { return std::make_shared<RegionDescriptor>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& region = static_cast<RegionDescriptor&>(object);
        region.frame = coder.decodeRect(QStringLiteral("frame"));
        region.screenName = coder.decodeObject(QStringLiteral("screenName")).toString();
        region.screenIndex = quint64(std::max(0, coder.decodeInt(QStringLiteral("screenIndex"))));
        region.screenCount = quint64(std::max(0, coder.decodeInt(QStringLiteral("screenCount"))));
        return true;
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& region = static_cast<const RegionDescriptor&>(object);
        coder.encodeRect(region.frame, QStringLiteral("frame"));
        coder.encodeString(region.screenName, QStringLiteral("screenName"));
        coder.encodeInt(qint32(region.screenIndex), QStringLiteral("screenIndex"));
        coder.encodeInt(qint32(region.screenCount), QStringLiteral("screenCount"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

QByteArray RegionDescriptor::archive() const {
    return Platform::KeyedArchiver::archivedData(
        Platform::toVariant(std::const_pointer_cast<Platform::Object>(shared_from_this())));
}

namespace {

Platform::KeyedUnarchiver::Options regionOptions() {
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("RegionDescriptor") << QStringLiteral("RegionKeeper");
    return options;
}

} // namespace

std::shared_ptr<RegionDescriptor> RegionDescriptor::unarchive(const QByteArray& data) {
    return Platform::KeyedUnarchiver::unarchivedObjectAs<RegionDescriptor>(data, regionOptions());
}

bool RegionKeeper::alreadyKnowAboutThisRegion(const RegionDescriptor& region) const {
    for (const auto& known : regionDescriptors)
        if (known && known->refersToSameRegionAs(region))
            return true;
    return false;
}

void RegionKeeper::rememberRegion(const std::shared_ptr<RegionDescriptor>& region) {
    if (!region)
        return;
    regionDescriptors.prepend(region);
    for (qsizetype i = regionDescriptors.size(); i-- > 0;) {
        if (regionDescriptors[i]->refersToSameRegionAs(*region)) {
            if (regionDescriptors[i] != region)
                regionDescriptors.removeAt(i);
            break;
        }
    }
}

QByteArray RegionKeeper::archive() {
    while (regionDescriptors.size() > kMaxArchivedRegions)
        regionDescriptors.removeLast();
    return Platform::KeyedArchiver::archivedData(Platform::toVariant(shared_from_this()));
}

std::shared_ptr<RegionKeeper> RegionKeeper::unarchive(const QByteArray& data) {
    return Platform::KeyedUnarchiver::unarchivedObjectAs<RegionKeeper>(data, regionOptions());
}

void RegionKeeper::registerArchiveClass() {
    RegionDescriptor::registerArchiveClass();
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QStringLiteral("RegionKeeper");
    archiveClass.make = [] { return std::make_shared<RegionKeeper>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& keeper = static_cast<RegionKeeper&>(object);
        for (const QVariant& value : coder.decodeArrayOfObjects(QStringLiteral("regions")))
            if (auto region = Platform::objectFromVariantAs<RegionDescriptor>(value))
                keeper.regionDescriptors << region;
        return true;
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& keeper = static_cast<const RegionKeeper&>(object);
        QVariantList regions;
        for (const auto& region : keeper.regionDescriptors)
            regions << Platform::toVariant(region);
        coder.encodeArrayOfObjects(regions, QStringLiteral("regions"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
