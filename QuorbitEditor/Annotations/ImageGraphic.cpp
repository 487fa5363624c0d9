#include "QuorbitEditor/Annotations/ImageGraphic.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/EUIObjectCanvas.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"

#include <cmath>

namespace {
const QString kImageDataKey = QStringLiteral("ImageGraphicData");
const QString kLegacyImageKey = QStringLiteral("_image");
const QString kIdentifierKey = QStringLiteral("_identifier");
const QString kTransparentPathKey = QStringLiteral("TransparentPath");
const QString kImage = QStringLiteral("image");
const QString kIdentifier = QStringLiteral("identifier");

std::function<std::optional<qint64>()>& toolTypeProvider() {
    static std::function<std::optional<qint64>()> provider;
    return provider;
}

std::function<Platform::UndoManager*()>& undoManagerProvider() {
    static std::function<Platform::UndoManager*()> provider;
    return provider;
}

void setUp(ImageGraphic& g) {
    g.setShadow(std::nullopt);
    g.setToolType(ShapeGraphic::ToolSelection);
    g.setSmartMoveHandler(std::make_shared<SmartMoveObjectHandler>());
}
} // namespace

ImageGraphic::ImageGraphic() {
    setUp(*this);
}

ImageGraphic::ImageGraphic(const QPointF& point) : ShapeGraphic(point) {
    setUp(*this);
}

ImageGraphic::ImageGraphic(const std::optional<AnnotationImage>& image, const QPointF& center,
                           const QSizeF& size, float rotation) {
    setUp(*this);
    setPoints(pointArrayFromCenterPoint(center, size));
    m_image = image;
    setRotation(rotation);
    setStrokeWidth(0);
}

std::shared_ptr<ImageGraphic> ImageGraphic::graphicWithImage(const AnnotationImage& image,
                                                             const QPointF& center) {
    return graphicWithImage(image, center, image.size(), 0);
}

std::shared_ptr<ImageGraphic> ImageGraphic::graphicWithImage(const AnnotationImage& image,
                                                             const QPointF& center,
                                                             const QSizeF& size, float rotation) {
    return std::make_shared<ImageGraphic>(image, center, size, rotation);
}

std::shared_ptr<ImageGraphic> ImageGraphic::graphicWithPoint(const QPointF& point) {
    auto g = std::make_shared<ImageGraphic>();
    g->setPoints({point, point});
    return g;
}

std::shared_ptr<ImageGraphic>
ImageGraphic::graphicWithSelectionGraphic(const SelectionGraphic& selection) {
    auto g = std::make_shared<ImageGraphic>();
    g->setToolType(ToolSelection);
    g->setPoints(selection.flippedSelectionBoundingBox());
    g->setOriginalAspectRatio(selection.originalAspectRatio());
    g->setStrokeWidth(0);
    return g;
}

std::shared_ptr<ImageGraphic>
ImageGraphic::graphicWithEncodedSelectionGraphic(const SelectionGraphic& selection) {
    auto g = std::make_shared<ImageGraphic>();
    g->setToolType(ToolSelection);
    g->setPoints(selection.flippedSelectionSrcRect());
    if (selection.autoFillType() != SelectionGraphic::TransparentFill)
        g->setImage(
            AnnotationImage::fromBitmap(selection.storedCAFImage(), selection.srcRect().size()));
    else
        g->setTransparentPath(selection.translatedSrcPathAtBoundingBox());
    g->setStrokeWidth(0);
    return g;
}

QList<QPointF> ImageGraphic::pointArrayFromCenterPoint(const QPointF& center, const QSizeF& size) {
    const float cx = float(center.x()), cy = float(center.y());
    const float hw = float(size.width()) / 2, hh = float(size.height()) / 2;
    return {QPointF(std::floor(cx - hw), std::floor(cy + hh)),
            QPointF(std::floor(cx + hw), std::floor(cy - hh))};
}

QString ImageGraphic::className() const {
    return QStringLiteral("ImageGraphic");
}

bool ImageGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("ImageGraphic") || ShapeGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& ImageGraphic::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ShapeGraphic::propertyTable())
            .add<QVariant>(
                kImage,
                [](const Platform::Object& o) {
                    const auto& image = static_cast<const ImageGraphic&>(o).image();
                    return image ? QVariant::fromValue(*image) : QVariant();
                },
                [](Platform::Object& o, const QVariant& v) {
                    auto& g = static_cast<ImageGraphic&>(o);
                    if (!v.isValid())
                        g.setImage(std::nullopt);
                    else if (v.metaType() == QMetaType::fromType<AnnotationImage>())
                        g.setImage(v.value<AnnotationImage>());
                })
            .add(kIdentifier, &ImageGraphic::identifier, &ImageGraphic::setIdentifier);
    return table;
}

void ImageGraphic::setCenterPoint(const QPointF& point) {
    const QPointF p(std::floor(float(point.x())), std::floor(float(point.y())));
    setPoints({p, p});
}

QRectF ImageGraphic::rectToFitInBounds(const QRectF& bounds, int inset) const {
    const QSizeF size = m_image ? m_image->size() : QSizeF();
    if (!(size.width() > 0 && size.height() > 0))
        return QRectF(QPointF(), bounds.size());
    const double m = std::min((bounds.height() - inset) / size.height(),
                              (bounds.width() - inset) / size.width());
    const QSizeF fitted(size.width() * m, size.height() * m);
    return QRectF(
        QPointF((bounds.width() - fitted.width()) / 2, (bounds.height() - fitted.height()) / 2),
        fitted);
}

void ImageGraphic::updateRectToFitInBounds(const QRectF& bounds, int inset) {
    updatePointsForRect(rectToFitInBounds(bounds, inset));
}

bool ImageGraphic::isScaled() const {
    return m_image && m_image->size() != boundingBox().size();
}

QSet<QString> ImageGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys << kImage << kIdentifier;
    return keys;
}

QSet<QString> ImageGraphic::setOfIgnoredToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys << kImage;
    return keys;
}

void ImageGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    if (m_image) {
        const QByteArray data = m_image->archivedData();
        if (!data.isEmpty())
            coder.encodeObject(data, kImageDataKey);
    }
    coder.encodeObject(m_identifier.isNull() ? QVariant() : QVariant(m_identifier), kIdentifierKey);
    coder.encodeObject(m_transparentPath ? QVariant::fromValue(*m_transparentPath) : QVariant(),
                       kTransparentPathKey);
}

bool ImageGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    std::optional<AnnotationImage> image;
    if (coder.containsValueForKey(kImageDataKey)) {
        const QVariant data = coder.decodeObject(kImageDataKey);
        if (data.metaType() == QMetaType::fromType<QByteArray>())
            image = AnnotationImage::fromArchivedData(data.toByteArray());
        if (!image)
            Platform::log(QStringLiteral("The image data of an image object cannot be read"));
    } else if (coder.containsValueForKey(kLegacyImageKey)) {
        const QVariant legacy = coder.decodeObject(kLegacyImageKey);
        if (legacy.metaType() == QMetaType::fromType<Platform::Image>())
            image = AnnotationImage::fromPlatformImage(legacy.value<Platform::Image>());
    }
    const QVariant identifier = coder.decodeObject(kIdentifierKey);
    const QVariant path = coder.decodeObject(kTransparentPathKey);
    if (coder.hasFailed())
        return false;
    m_image = image;
    m_identifier =
        identifier.metaType() == QMetaType::fromType<QString>() ? identifier.toString() : QString();
    if (path.metaType() == QMetaType::fromType<Platform::BezierPath>())
        m_transparentPath = path.value<Platform::BezierPath>();
    else
        m_transparentPath.reset();
    return true;
}

void ImageGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<ImageGraphic>(
        QStringLiteral("ImageGraphic"),
        {QStringLiteral("ImageGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

void ImageGraphic::scaleByXbyY(float x, float y) {
    ShapeGraphic::scaleByXbyY(x, y);
    if (m_transparentPath)
        m_transparentPath->transform(QTransform::fromScale(x, y));
}

QTransform ImageGraphic::applyTransformWithScale(const QPointF& scale) {
    clearEUIObjects();
    return ShapeGraphic::applyTransformWithScale(scale);
}

void ImageGraphic::canvasShiftedBy(const QPointF& delta) {
    ShapeGraphic::canvasShiftedBy(delta);
    if (m_handler)
        m_handler->moveObjectsBy(delta);
}

QRectF ImageGraphic::rotatedBoundingBox() const {
    if (rotation() != 0)
        return ShapeGraphic::rotatedBoundingBox();
    const QRectF box = boundingBox();
    return QRectF(QPointF(std::trunc(box.x()), std::trunc(box.y())), box.size());
}

bool ImageGraphic::shouldConstrainAspectRatio(quint32 modifierFlags) const {
    return (modifierFlags & CanvasModifierFlags::Shift) == 0;
}

qint64 ImageGraphic::toolType() const {
    return currentToolType() == ToolMagicWand ? ToolMagicWand : ToolSelection;
}

void ImageGraphic::graphicMovedBy(const QPointF& offset) {
    if (m_handler)
        m_handler->moveObjectsBy(offset);
}

void ImageGraphic::clearEUIObjects() {
    if (!m_handler)
        return;
    const QList<EUIObjectRef> previous = m_handler->listOfObjects();
    m_handler->setListOfObjects({});
    Platform::UndoManager* undo = undoManagerProvider() ? undoManagerProvider()() : nullptr;
    if (!undo)
        return;
    undo->registerStep(this, smartMoveObjectsStep(*undo, {}, previous));
}

// The step holds the object weakly: a removed image leaves nothing to restore.
std::unique_ptr<Platform::UndoStep>
ImageGraphic::smartMoveObjectsStep(Platform::UndoManager& undoManager,
                                   const QList<EUIObjectRef>& current,
                                   const QList<EUIObjectRef>& back) {
    Platform::UndoManager* undo = &undoManager;
    return std::make_unique<Platform::ChangeValueStep>(
        weak_from_this().lock(), QStringLiteral("smartMoveObjects"), QVariant::fromValue(back),
        [undo, current](const Platform::ObjectRef& object, const QString&, const QVariant& value) {
            std::static_pointer_cast<ImageGraphic>(object)->undoEUIClearing(
                *undo, current, value.value<QList<EUIObjectRef>>());
        },
        Platform::ChangeValueStep::Hold::Weakly);
}

void ImageGraphic::undoEUIClearing(Platform::UndoManager& undoManager,
                                   const QList<EUIObjectRef>& oldObjects,
                                   const QList<EUIObjectRef>& newObjects) {
    if (m_handler)
        m_handler->setListOfObjects(newObjects);
    undoManager.registerStep(this, smartMoveObjectsStep(undoManager, newObjects, oldObjects));
}

EUIObjectRef ImageGraphic::textEUIObjectForGraphic() const {
    return m_handler ? m_handler->mainObject() : nullptr;
}

std::shared_ptr<ShapeGraphic> ImageGraphic::checkForAvailableEUIObjects(const QPointF& location,
                                                                        EUIObjectCanvas& canvas) {
    const QList<QPointF> pts = points();
    std::shared_ptr<ShapeGraphic> hover;
    if (m_handler)
        hover = m_handler->getIdealHoverObjectAtLocation(
            location, pts.isEmpty() ? QPointF() : pts.first(), canvas);
    return hover ? hover : std::static_pointer_cast<ShapeGraphic>(weak_from_this().lock());
}

void ImageGraphic::removeReplacedGraphic(EUIObjectCanvas& canvas, bool) {
    if (auto self = std::static_pointer_cast<ShapeGraphic>(weak_from_this().lock()))
        canvas.removeGraphic(self);
}

bool ImageGraphic::canReplaceEntireGraphic() const {
    return m_handler && m_handler->canBeReplacedWithText();
}

void ImageGraphic::setCurrentToolTypeProvider(std::function<std::optional<qint64>()> provider) {
    toolTypeProvider() = std::move(provider);
}

void ImageGraphic::setUndoManagerProvider(std::function<Platform::UndoManager*()> provider) {
    undoManagerProvider() = std::move(provider);
}

std::optional<qint64> ImageGraphic::currentToolType() {
    return toolTypeProvider() ? toolTypeProvider()() : std::nullopt;
}

std::shared_ptr<ShapeGraphic> ImageGraphic::makeInstance() const {
    return std::make_shared<ImageGraphic>();
}

void ImageGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    auto& image = static_cast<ImageGraphic&>(copy);
    image.m_image = m_image;
    image.m_identifier = m_identifier;
    image.m_transparentPath = m_transparentPath;
    // Its own handler: moving or clearing the copy's objects must not touch this one's.
    image.m_handler = m_handler ? m_handler->copy() : std::make_shared<SmartMoveObjectHandler>();
}
