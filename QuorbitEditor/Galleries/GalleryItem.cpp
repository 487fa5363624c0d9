#include "QuorbitEditor/Galleries/GalleryItem.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QCoreApplication>
#include <QPainter>

#include <vector>

#include <cmath>

namespace {

const QString kGraphicKey = QStringLiteral("graphic");
const QString kIsNewKey = QStringLiteral("isNewGalleryItem");
const QString kIsUserCreatedKey = QStringLiteral("isUserCreated");
const QString kIsFavoriteKey = QStringLiteral("isFavorite");

} // namespace

std::shared_ptr<GalleryItem> GalleryItem::galleryItemWithGraphic(std::shared_ptr<ShapeGraphic> graphic) {
    auto item = std::make_shared<GalleryItem>();
    item->setDocObject(std::move(graphic));
    return item;
}

QString GalleryItem::description() const {
    return QStringLiteral("ToolType: %1 isNew: %2 isFavorite: %3")
        .arg(toolType())
        .arg(int(m_isNewGalleryItem))
        .arg(int(m_isFavorite));
}

GalleryItem::~GalleryItem() {
    if (m_docObject && m_watching)
        m_docObject->stopObservingWithObserver(this);
}

void GalleryItem::watchObject() {
    if (m_watching || !m_docObject)
        return;
    // The object outlives no item that watches it: the item stops watching before either goes.
    m_docObject->startObservingWithObserver(this, [this](const Platform::KeyValueChange& change) {
        if (!change.isPrior)
            setIsDirty(true);
    });
    m_watching = true;
}

void GalleryItem::setIsDirty(bool on) {
    if (on == m_dirty)
        return;
    changeValueForKey(QStringLiteral("isDirty"), [&] { m_dirty = on; });
}

QString GalleryItem::tooltipForDocumentObject() const {
    if (m_suppressTooltip || !m_docObject)
        return {};
    return m_docObject->tooltipForObject();
}

void GalleryItem::setDocObject(std::shared_ptr<ShapeGraphic> object) {
    if (object == m_docObject)
        return;
    if (m_docObject && m_watching)
        m_docObject->stopObservingWithObserver(this);
    m_watching = false;
    m_docObject = std::move(object);
    if (auto* text = dynamic_cast<TextGraphicBase*>(m_docObject.get())) {
        // Every text style shows the same letter, whatever text the style was taken from.
        Platform::AttributedString sample = text->currentText();
        const QVariantMap attributes =
            sample.runs().isEmpty() ? text->currentTextAttributesFromGraphicProperties() : sample.runs().first().attributes;
        text->setCurrentText(Platform::AttributedString(QCoreApplication::translate("GalleryItem", "A"), attributes));
    }
    if (m_docObject)
        m_docObject->prepareForGallery();
    setIsDirty(true);
}

qint64 GalleryItem::toolType() const {
    return m_docObject ? m_docObject->toolType() : 0;
}

bool GalleryItem::isDraggableToCanvas() const {
    switch (toolType()) {
    case ShapeGraphic::ToolCallout:
    case ShapeGraphic::ToolArrow:
    case ShapeGraphic::ToolStamp:
    case ShapeGraphic::ToolHighlight:
    case ShapeGraphic::ToolBlur:
    case ShapeGraphic::ToolStep:
    case ShapeGraphic::ToolShape:
    case ShapeGraphic::ToolText:
    case ShapeGraphic::ToolSimplify:
        return true;
    default:
        return false;
    }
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
    // Sums of three along each row, then of three such sums down each column.
    std::vector<quint16> rows(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        quint16* out = rows.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            out[x] = quint16(qAlpha(in[x]) + (x > 0 ? qAlpha(in[x - 1]) : 0) + (x + 1 < w ? qAlpha(in[x + 1]) : 0));
    }
    const int red = colour.red(), green = colour.green(), blue = colour.blue();
    // The shadow's alpha for a sum over 4, 6 or 9 pixels, times the colour's opacity: a
    // multiplication and a shift in place of divisions at every pixel.
    int scale[10] = {};
    for (const int count : {4, 6, 9})
        scale[count] = int(65536.0 * colour.alpha() / (255.0 * count) + 0.5);
    const auto div255 = [](int v) { return (v + 1 + (v >> 8)) >> 8; };
    QImage result(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const quint16* above = y > 0 ? rows.data() + size_t(y - 1) * size_t(w) : nullptr;
        const quint16* here = rows.data() + size_t(y) * size_t(w);
        const quint16* below = y + 1 < h ? rows.data() + size_t(y + 1) * size_t(w) : nullptr;
        const int spanY = (above ? 1 : 0) + 1 + (below ? 1 : 0);
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb top = in[x];
            const int cover = 255 - qAlpha(top);
            const int sum = (above ? above[x] : 0) + here[x] + (below ? below[x] : 0);
            if (cover == 0 || sum == 0) {
                out[x] = top; // opaque, or nothing around to cast a shadow
                continue;
            }
            const int spanX = (x > 0 ? 1 : 0) + 1 + (x + 1 < w ? 1 : 0);
            const int shade = (sum * scale[spanX * spanY]) >> 16;
            // Premultiplied "over": the layer's pixel, then what of the shadow shows through.
            const int a = div255(shade * cover);
            out[x] = qRgba(qRed(top) + div255(red * a), qGreen(top) + div255(green * a), qBlue(top) + div255(blue * a),
                           qAlpha(top) + a);
        }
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
            cell.drawImage(QPointF(0, 0), tintedOnce("editor-quickStyleCustom56", theme.textColor()));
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
    if (!m_docObject || !other.m_docObject)
        return !m_docObject && !other.m_docObject;
    return m_docObject->isEqualTo(*other.m_docObject);
}

void GalleryItem::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    coder.encodeObject(Platform::toVariant(m_docObject), kGraphicKey);
    coder.encodeBool(m_isNewGalleryItem, kIsNewKey);
    coder.encodeBool(m_isUserCreated, kIsUserCreatedKey);
    coder.encodeBool(m_isFavorite, kIsFavoriteKey);
}

bool GalleryItem::initWithCoder(Platform::KeyedUnarchiver& coder) {
    m_isNewGalleryItem = coder.decodeBool(kIsNewKey);
    m_isUserCreated = coder.decodeBool(kIsUserCreatedKey);
    m_isFavorite = coder.decodeBool(kIsFavoriteKey);
    setDocObject(coder.decodeObjectAs<ShapeGraphic>(kGraphicKey));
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
