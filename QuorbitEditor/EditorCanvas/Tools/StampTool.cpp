/*
 * Drives two tools whose graphics take their look from a stored style object. Each makes a graphic
 * at the press in createShapeGraphicAtPoint and decides in finalize whether it stays. The stamp
 * tool sees to it that its style gets an image, from the saved style or the built-in stamp,
 * because a stamp without one is refused. The magnifier tool carries the press and release points
 * from call to call and judges the drag by them.
 */
#include "QuorbitEditor/EditorCanvas/Tools/StampTool.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"

#include <QFile>

#include <cmath>

namespace {

const QString kStampSettingsKey = QStringLiteral("StampToolSettingsKey");

std::shared_ptr<StampImageGraphic> stampOf(const std::shared_ptr<ShapeGraphic>& object) {
    return std::dynamic_pointer_cast<StampImageGraphic>(object);
}

} // namespace

// The comma expression registers the default style before StyleObjectTool is constructed, so the
// loading done by the base can already find it under the settings key.
StampTool::StampTool()
    : StyleObjectTool(
          (registerDefaultStyle(),
           Description{ShapeGraphic::ToolStamp, QStringLiteral("Stamp"), QStringLiteral("Stamp"),
                       QStringLiteral("Stamp Tool"), kStampSettingsKey,
                       QStringLiteral("StampImageGraphic"), QStringLiteral("editor-stampTool"),
                       QStringLiteral("HELP_STAMP"),
                       QStringLiteral("Annotate your image with the default or custom-made "
                                      "stamps such as accents or cursors."),
                       QStringLiteral("StampCursor"), QPointF(9, 9), 2,
                       [](const QPointF& p) { return std::make_shared<StampImageGraphic>(p); }})) {
    setClassName(QStringLiteral("StampTool"));
    m_shouldDrawOnClick = true;
    m_moveGraphicWhileCreating = true;
    // The base loaded before this class's own loading could run.
    loadSettings();
}

// The registered key doubles as the "done" mark: a tool built later returns early without
// archiving a style again. If archiving yields no data nothing is registered, and the next call
// tries once more.
void StampTool::registerDefaultStyle() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    if (defaults.registeredDefaults().contains(kStampSettingsKey))
        return;
    const auto style = std::make_shared<StampImageGraphic>(QPointF());
    style->setShadow(std::nullopt);
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(style));
    if (!data.isEmpty())
        defaults.registerDefaults({{kStampSettingsKey, data}});
}

std::optional<AnnotationImage> StampTool::defaultStampImage() {
    const QString path = Platform::Bundle::main().resourcePath(
        QString::fromLatin1(Constants::kStampFolderName) + QLatin1Char('/') +
        QString::fromLatin1(kDefaultStampFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return AnnotationImage::fromPdfData(file.readAll());
}

void StampTool::loadSettings() {
    StyleObjectTool::loadSettings();
    // A stored object of another class fails the cast and is treated like a missing one: a fresh
    // style without shadow takes its place.
    auto style = stampOf(storedObject());
    if (!style) {
        style = std::make_shared<StampImageGraphic>(QPointF());
        style->setShadow(std::nullopt);
    }
    // A style without image takes the built-in stamp; saved only with the next save.
    if (!style->image() || style->image()->isNull())
        style->setImage(defaultStampImage());
    setStoredObjectWithoutSaving(style);
}

// With no usable image in the style the stamp is still made, from the point alone, so the caller
// always gets a graphic; finalize is where it is refused if it has no image by then.
std::shared_ptr<ShapeGraphic> StampTool::createShapeGraphicAtPoint(const QPointF& point) {
    const auto style = stampOf(storedObject());
    std::shared_ptr<StampImageGraphic> stamp;
    if (style && style->image() && !style->image()->isNull())
        stamp = StampImageGraphic::graphicWithImage(*style->image(), point);
    else
        stamp = std::make_shared<StampImageGraphic>(point);
    if (style)
        stamp->copyToolModifyableKeysFrom(*style);
    return stamp;
}

void StampTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    // Corner drags keep the proportions the stamp has when the drag begins.
    if (object)
        object->lockToCurrentAspectRatio();
}

void StampTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                    const CanvasInputEvent* event) {
    // Goes straight to BaseTool, passing over StyleObjectTool. The use is counted here at the
    // release, whereas the magnifier counts only in finalize, once its drag was long enough.
    BaseTool::endModifyingGraphic(object, event);
    countUseOnce();
}

bool StampTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    // The length of the drag plays no part, so a plain click is enough; only the image decides.
    const auto stamp = stampOf(object);
    return stamp && stamp->image() && !stamp->image()->isNull();
}

MagnifyTool::MagnifyTool()
    : StyleObjectTool({ShapeGraphic::ToolMagnify, QStringLiteral("Magnify"),
                       QStringLiteral("Magnify"), QStringLiteral("Magnify Tool"),
                       QStringLiteral("MagnifyToolSettingsKey"),
                       MagnifyGraphic(QPointF()).className(), QStringLiteral("editor-magnifyTool"),
                       QStringLiteral("HELP_MAGNIFY"),
                       QStringLiteral("Enlarge and highlight an area in an image."),
                       QStringLiteral("MagnifyCursor"), QPointF(9, 9), 10,
                       [](const QPointF& p) { return std::make_shared<MagnifyGraphic>(p); }}) {
    setClassName(QStringLiteral("MagnifyTool"));
    m_canAddGalleryItem = true;
    m_isThemeable = true;
}

void MagnifyTool::setStoredObject(const std::shared_ptr<ShapeGraphic>& object) {
    // Only a magnifier is a magnifier's style; anything else leaves the style and the defaults.
    if (std::dynamic_pointer_cast<MagnifyGraphic>(object))
        StyleObjectTool::setStoredObject(object);
}

// Alters the stored style in place, so the class check of setStoredObject is not involved. Saving
// comes last so that it takes in the new value.
void MagnifyTool::setSetting(const QVariant& value, const QString& key) {
    BaseTool::setSetting(value, key);
    if (storedObject())
        storedObject()->setValue(value, key);
    saveSettings();
}

std::shared_ptr<ShapeGraphic> MagnifyTool::createShapeGraphicAtPoint(const QPointF& point) {
    m_pressPoint = point;
    // A release point left from an earlier drag would otherwise be measured against the new press
    // in finalize.
    m_releasePoint.reset();
    return StyleObjectTool::createShapeGraphicAtPoint(point);
}

void MagnifyTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                      const CanvasInputEvent* event) {
    StyleObjectTool::endModifyingGraphic(object, event);
    // Without an event the release stays unset, and finalize falls back to the magnifier's own
    // points.
    if (event)
        m_releasePoint = event->location;
}

bool MagnifyTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    if (!object)
        return false;
    // With a threshold of 10, a press at (20, 20) and a release at (35, 28) give extents of 15 and
    // 8, so the magnifier is refused although it is wide enough.
    QPointF p0 = m_pressPoint;
    QPointF p1;
    if (m_releasePoint) {
        p1 = *m_releasePoint;
    } else {
        // Fewer than two points have no extent to measure.
        const QList<QPointF> points = object->points();
        if (points.size() < 2)
            return false;
        p0 = points[0];
        p1 = points[1];
    }
    // The release serves one decision only; a second finalize without a new release measures the
    // object's points.
    m_releasePoint.reset();
    // Both extents must reach the threshold: a click or a thin drag makes no magnifier.
    if (std::abs(p0.x() - p1.x()) < pixelThreshold() ||
        std::abs(p0.y() - p1.y()) < pixelThreshold())
        return false;
    countUseOnce();
    return true;
}

QImage MagnifyTool::dynamicToolImageWithSize(const QSizeF& size) const {
    return imageOfStoredObjectWithSize(size);
}
