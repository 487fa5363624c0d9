#include "QuorbitEditor/Galleries/GalleryItem.h"

#include "QuorbitEditor/Galleries/GalleryDrawableObject.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/EveryKeyObservation.h"
#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <vector>

#include <cmath>

namespace {

const QString kGraphicKey = QStringLiteral("graphic");
const QString kIsNewKey = QStringLiteral("isNewGalleryItem");
const QString kIsUserCreatedKey = QStringLiteral("isUserCreated");
const QString kIsFavoriteKey = QStringLiteral("isFavorite");

} // namespace

std::shared_ptr<GalleryItem>
GalleryItem::galleryItemWithGraphic(std::shared_ptr<ShapeGraphic> graphic) {
    auto item = std::make_shared<GalleryItem>();
    item->setDocObject(std::move(graphic));
    return item;
}

std::shared_ptr<GalleryItem>
GalleryItem::galleryItemWithDrawableObject(Platform::ObjectRef object) {
    auto item = std::make_shared<GalleryItem>();
    item->setDrawableObject(std::move(object));
    return item;
}

void GalleryItem::setDrawableObject(Platform::ObjectRef object) {
    if (object && !dynamic_cast<const GalleryDrawableObject*>(object.get()))
        object.reset();
    if (object == m_drawableObject)
        return;
    m_drawableObject = std::move(object);
    m_drawable = dynamic_cast<const GalleryDrawableObject*>(m_drawableObject.get());
    m_isEffect = m_drawableObject != nullptr;
    setIsDirty(true);
}

QString GalleryItem::description() const {
    return QStringLiteral("ToolType: %1 isNew: %2 isFavorite: %3")
        .arg(toolType())
        .arg(int(m_isNewGalleryItem))
        .arg(int(m_isFavorite));
}

GalleryItem::~GalleryItem() = default;

void GalleryItem::watchObject() {
    if (m_watch.isActive() || !m_docObject)
        return;
    // Any reported change of a style's object may change its picture; one registration for
    // all its keys, as a theme's items come and go by the hundred. The token ends it before
    // the item goes.
    m_watch = Platform::observeEveryKey(
        *m_docObject, 0, [this](const Platform::KeyValueChange&) { setIsDirty(true); });
}

void GalleryItem::setIsDirty(bool on) {
    if (on == m_dirty)
        return;
    changeValueForKey(QStringLiteral("isDirty"), [&] { m_dirty = on; });
}

QString GalleryItem::tooltipForDocumentObject() const {
    if (m_suppressTooltip)
        return {};
    if (const GalleryDrawableObject* object = drawable())
        return object->tooltipForObject();
    return m_docObject ? m_docObject->tooltipForObject() : QString();
}

void GalleryItem::setDocObject(std::shared_ptr<ShapeGraphic> object) {
    if (object == m_docObject)
        return;
    m_watch.remove();
    m_docObject = std::move(object);
    if (auto* text = dynamic_cast<TextGraphicBase*>(m_docObject.get())) {
        // Every text style shows the same letter, whatever text the style was taken from.
        Platform::AttributedString sample = text->currentText();
        const QVariantMap attributes = sample.runs().isEmpty()
                                           ? text->currentTextAttributesFromGraphicProperties()
                                           : sample.runs().first().attributes;
        text->setCurrentText(Platform::AttributedString(
            QCoreApplication::translate("GalleryItem", "A"), attributes));
    }
    if (m_docObject)
        m_docObject->prepareForGallery();
    setIsDirty(true);
}

qint64 GalleryItem::toolType() const {
    return m_docObject ? m_docObject->toolType() : 0;
}

bool GalleryItem::isGalleryDeletable() const {
    return m_docObject && m_docObject->isGalleryStyleDeletable();
}

bool GalleryItem::isDraggableToCanvas() const {
    const AnnotationKindRecord* kind = AnnotationKinds::forToolType(toolType());
    return kind && kind->draggableToCanvas;
}

QImage GalleryItem::imageRepresentation() {
    // Until a thumbnail is drawn the item is dirty whatever its object does: it watches the
    // object from then on, so the many items of a theme read or generated cost nothing to watch.
    watchObject();
    if (m_dirty) {
        QImage image(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (m_docObject) {
            DrawingContext context(image);
            DrawingContext::Scope scope(context);
            m_docObject->drawForGalleryInRect(QRectF(0, 0, kThumbnailSide, kThumbnailSide));
        } else if (const GalleryDrawableObject* object = drawable()) {
            QPainter painter(&image);
            object->drawForGalleryInRect(painter, QRectF(0, 0, kThumbnailSide, kThumbnailSide));
        }
        m_image = image;
        setIsDirty(false);
    }
    return m_image;
}

namespace {

// A picture of the kit tinted in a colour, made once for each colour.
QImage tintedOnce(const char* name, const QColor& colour) {
    thread_local QHash<QPair<QString, QRgb>, QImage> made;
    const QString key = QString::fromLatin1(name);
    const auto found = made.constFind({key, colour.rgba()});
    if (found != made.cend())
        return *found;
    const QImage image = KRKImage::imageTintedWithColor(KRKImage::themedImageWithName(key), colour);
    made.insert({key, colour.rgba()}, image);
    return image;
}

} // namespace

// A 3 × 3 box over the alpha alone, as a row pass and a column pass, composed under the layer in
// the same pass: every visible cell of a gallery is drawn anew at each reload.
QImage GalleryItem::withShadow(const QImage& layer, const QColor& colour) {
    const int w = layer.width(), h = layer.height();
    if (w == 0 || h == 0)
        return layer;
    // Only the painted bounds, one pixel wider, can cast a shadow: the rest is copied as it is.
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        int first = 0;
        while (first < w && qAlpha(in[first]) == 0)
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (qAlpha(in[last]) == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    QImage result = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bottom < 0)
        return result;
    const int y0 = std::max(0, top - 1), y1 = std::min(h - 1, bottom + 1);
    const int x0 = std::max(0, left - 1), x1 = std::min(w - 1, right + 1);
    const int span = x1 - x0 + 1, padded = (span + 7) / 8 * 8;
    // Sums of three along each row, then of three such sums down each column; a row of zeros
    // stands for the rows beyond the picture.
    std::vector<quint16> rows(size_t(padded) * size_t(y1 - y0 + 3), 0);
    const auto rowSums = [&](int y) { return rows.data() + size_t(y - y0 + 1) * size_t(padded); };
    for (int y = y0; y <= y1; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        quint16* out = rowSums(y);
        // The two ends apart, so that the columns between them need no test.
        const auto alpha = [&](int x) {
            return x >= 0 && x < w ? quint16(qAlpha(in[x])) : quint16(0);
        };
        out[0] = quint16(alpha(x0 - 1) + alpha(x0) + alpha(x0 + 1));
        for (int x = x0 + 1; x < x1; ++x)
            out[x - x0] = quint16((in[x - 1] >> 24) + (in[x] >> 24) + (in[x + 1] >> 24));
        if (x1 > x0)
            out[x1 - x0] = quint16(alpha(x1 - 1) + alpha(x1) + alpha(x1 + 1));
    }
    const quint32 red = quint32(colour.red()), green = quint32(colour.green()),
                  blue = quint32(colour.blue());
    // The shadow's alpha for a sum over 4, 6 or 9 pixels, times the colour's opacity: a
    // multiplication and a shift in place of divisions at every pixel.
    quint32 scale[10] = {};
    for (const int count : {4, 6, 9})
        scale[count] = quint32(65536.0 * colour.alpha() / (255.0 * count) + 0.5);
    const auto div255 = [](quint32 v) { return (v + 1 + (v >> 8)) >> 8; };
    std::vector<quint32> rowScale(static_cast<size_t>(padded), 0),
        pixels(static_cast<size_t>(padded), 0);
    int scaledFor = 0;
    for (int y = y0; y <= y1; ++y) {
        const quint16* above = rowSums(y - 1);
        const quint16* here = rowSums(y);
        const quint16* below = rowSums(y + 1);
        const int spanY = (y > 0 ? 1 : 0) + 1 + (y + 1 < h ? 1 : 0);
        if (spanY != scaledFor) {
            for (int x = x0; x <= x1; ++x)
                rowScale[size_t(x - x0)] =
                    scale[((x > 0 ? 1 : 0) + 1 + (x + 1 < w ? 1 : 0)) * spanY];
            scaledFor = spanY;
        }
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y)) + x0;
        std::copy(in, in + span, pixels.begin());
        // In blocks of eight without branches, so that the loop runs on vectors: an opaque
        // pixel, or one with nothing around it, gets no shadow (a is 0) and stays as it is.
        for (int i = 0; i < padded; i += 8) {
            quint32 block[8];
            for (int k = 0; k < 8; ++k) {
                const quint32 pixel = pixels[size_t(i + k)];
                const quint32 cover = 255u - (pixel >> 24);
                const quint32 sum = quint32(above[i + k]) + here[i + k] + below[i + k];
                const quint32 shade = (sum * rowScale[size_t(i + k)]) >> 16;
                // Premultiplied "over": the layer's pixel, then what of the shadow shows through.
                const quint32 a = div255(shade * cover);
                block[k] = pixel + (div255(blue * a) | (div255(green * a) << 8) |
                                    (div255(red * a) << 16) | (a << 24));
            }
            std::copy(block, block + 8, pixels.begin() + i);
        }
        std::copy(pixels.begin(), pixels.begin() + span,
                  reinterpret_cast<QRgb*>(result.scanLine(y)) + x0);
    }
    return result;
}

void GalleryItem::drawInRect(QPainter& painter, const QRectF&, bool selected) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QImage ring = tintedOnce("editor-quickStyleSelected56", theme.vistrelBlueColor());
    const QSize side = ring.isNull() ? QSize(kThumbnailSide, kThumbnailSide) : ring.size();
    QImage layer(side, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter cell(&layer);
        cell.setRenderHint(QPainter::SmoothPixmapTransform);
        if (selected && !ring.isNull())
            cell.drawImage(QRectF(QPointF(0, 0), QSizeF(side)).adjusted(2, 2, -2, -2), ring);
        double opacity = 1.0;
        if (m_isNewGalleryItem) {
            cell.drawImage(QPointF(0, 0),
                           tintedOnce("editor-quickStyleCustom56", theme.textColor()));
            opacity = 0.6;
        }
        const QImage thumbnail = imageRepresentation();
        const QPointF origin(std::floor((side.width() - thumbnail.width()) * 0.5),
                             std::floor((side.height() - thumbnail.height()) * 0.5));
        cell.setOpacity(opacity);
        cell.drawImage(QRectF(origin, QSizeF(side)).adjusted(4, 4, -4, -4), thumbnail);
    }
    // The shadow reads on both looks: halfway between the light and the dark panel colours.
    const QColor light = KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), false);
    const QColor dark = KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), true);
    const QColor blend((light.red() + dark.red()) / 2, (light.green() + dark.green()) / 2,
                       (light.blue() + dark.blue()) / 2);
    painter.drawImage(QPointF(0, 0), withShadow(layer, blend));
}

QImage GalleryItem::dragImageRepresentation() const {
    QImage image(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_docObject) {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        m_docObject->drawForDragImageInRect(QRectF(0, 0, kThumbnailSide, kThumbnailSide));
    }
    return image;
}

bool GalleryItem::isEqualToGalleryItem(const GalleryItem& other) const {
    const GalleryDrawableObject* mine = drawable();
    const GalleryDrawableObject* theirs = other.drawable();
    if (mine || theirs)
        return mine && theirs && mine->isEqualToGalleryObject(*theirs);
    if (!m_docObject || !other.m_docObject)
        return !m_docObject && !other.m_docObject;
    return m_docObject->isEqualTo(*other.m_docObject);
}

void GalleryItem::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    coder.encodeObject(
        m_drawableObject
            ? Platform::toVariant(m_drawableObject)
            : Platform::toVariant(std::static_pointer_cast<Platform::Object>(m_docObject)),
        kGraphicKey);
    coder.encodeBool(m_isNewGalleryItem, kIsNewKey);
    coder.encodeBool(m_isUserCreated, kIsUserCreatedKey);
    coder.encodeBool(m_isFavorite, kIsFavoriteKey);
}

bool GalleryItem::initWithCoder(Platform::KeyedUnarchiver& coder) {
    m_isNewGalleryItem = coder.decodeBool(kIsNewKey);
    m_isUserCreated = coder.decodeBool(kIsUserCreatedKey);
    m_isFavorite = coder.decodeBool(kIsFavoriteKey);
    const Platform::ObjectRef object = Platform::objectFromVariant(coder.decodeObject(kGraphicKey));
    if (auto graphic = std::dynamic_pointer_cast<ShapeGraphic>(object))
        setDocObject(std::move(graphic));
    else if (object && dynamic_cast<const GalleryDrawableObject*>(object.get()))
        setDrawableObject(object);
    return !coder.hasFailed();
}

void GalleryItem::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kArchivedClassName);
    archiveClass.make = [] { return std::make_shared<GalleryItem>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        return static_cast<GalleryItem&>(object).initWithCoder(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const GalleryItem&>(object).encodeWithCoder(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
