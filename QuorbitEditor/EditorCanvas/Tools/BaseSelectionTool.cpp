/*
 * Turns a drag or click into a finished selection outline and produces the content-aware fill for
 * the area under it. A new graphic gets its shape at creation, and finalize later clips it to the
 * canvas and decides whether it is kept. The fill cuts the outline's surroundings out of the
 * picture, builds a mask of the same size, has the vision object fill it and trims the result.
 * That runs either in one call or in two halves, where a request gathers everything needed from
 * the canvas and the second half works from the request alone. Geometry is in canvas points with y
 * up, while images have y down.
 */
#include "QuorbitEditor/EditorCanvas/Tools/BaseSelectionTool.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Model/UndoManager.h"
#include "Platform/Model/ValueTransformer.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Masks/MaskImages.h"

#include <QPainter>

#include <cmath>

namespace {

const QString kVisibleTolerance = QStringLiteral("visibleTolerance");
const QString kAutoFillType = QStringLiteral("autoFillType");
const QString kShowLowToleranceWarning = QStringLiteral("showLowToleranceWarning");

} // namespace

// The result is the integer 0 or 1 rather than a bool.
QVariant isSolidAutoFillType(const QVariant& value) {
    return value.toLongLong() == SelectionGraphic::ContentAwareFill ? 0 : 1;
}

BaseSelectionTool::BaseSelectionTool(qint64 toolType, QString nonLocalizedName, QString shortName,
                                     QString fullName)
    : BaseTool(toolType, std::move(nonLocalizedName), std::move(shortName), std::move(fullName)) {
    m_hasUniqueToolCapabilityKeys = true;
    m_selectOnCreation = true;
    m_allowsFill = true;
    setCursorBuilder(ToolCursorBuilder::precisionSelectCursor());
    registerValueTransformers();
}

void BaseSelectionTool::registerValueTransformers() {
    // Each selection tool's constructor comes through here, but the static initialiser runs once
    // per process, so the transformer is registered a single time.
    static const bool registered = [] {
        Platform::ValueTransformer::registerNamed(
            QString::fromLatin1(kIsSolidAutoFillTypeTransformer),
            std::make_shared<Platform::ValueTransformer>(isSolidAutoFillType));
        return true;
    }();
    (void)registered;
}

// settingForKey refuses keys outside this set, so a new setting has to be added here as well as in
// the getter and the setter.
QSet<QString> BaseSelectionTool::setOfToolCapabilityKeys() const {
    QSet<QString> keys = BaseTool::setOfToolCapabilityKeys();
    keys.unite({kVisibleTolerance, kAutoFillType, kShowLowToleranceWarning});
    return keys;
}

QSet<QString> BaseSelectionTool::observableKeyPaths() const {
    // A throwaway graphic is asked for its keys, which keeps the observed list in step with
    // SelectionGraphic.
    return SelectionGraphic().setOfToolModifyableKeys();
}

// An unknown key gives an invalid QVariant. Known keys without a branch of their own are answered
// by capabilityValue.
QVariant BaseSelectionTool::settingForKey(const QString& key) const {
    if (!setOfToolCapabilityKeys().contains(key))
        return {};
    if (key == kVisibleTolerance)
        return visibleTolerance();
    if (key == kAutoFillType)
        return autoFillType();
    if (key == kShowLowToleranceWarning)
        return showLowToleranceWarning();
    return capabilityValue(key);
}

void BaseSelectionTool::setSetting(const QVariant& value, const QString& key) {
    if (key == kVisibleTolerance)
        setVisibleTolerance(value.toDouble());
    else if (key == kAutoFillType)
        setAutoFillType(quint32(value.toUInt()));
    else if (key == kShowLowToleranceWarning)
        setShowLowToleranceWarning(value.toBool());
}

std::shared_ptr<ShapeGraphic> BaseSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    auto selection = std::make_shared<SelectionGraphic>(point);
    selection->setToolType(toolType());
    // finalize reads this shape back to choose how the outline is treated, so it must be set
    // before the drag ends.
    selection->setSelectionShape(currentSelectionShape());
    return selection;
}

// Raises the flag that endModifyingGraphic lowers; the two calls belong together around one resize
// or move.
void BaseSelectionTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    if (!object)
        return;
    object->setIsBeingMovedOrResized(true);
    object->lockToCurrentAspectRatio();
}

void BaseSelectionTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                            const CanvasInputEvent* event) {
    // The base class finishes first, while the graphic is still marked as being moved or resized.
    BaseTool::endModifyingGraphic(object, event);
    if (const auto controller = imageController())
        controller->invalidateCursorRects();
    if (object)
        object->setIsBeingMovedOrResized(false);
}

// Returns whether the drawn selection is worth keeping. The order matters: the outline must exist
// before it can be clipped, and the source rectangle and path are taken from the clipped result.
bool BaseSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
    if (!selection)
        return false;
    const QRectF drawn = selection->boundingBox();
    // Only a drag without any extent stops here. One 40 wide and 0 high goes on to the threshold
    // test below.
    if (drawn.width() == 0 && drawn.height() == 0)
        return false;
    const quint32 shape = selection->selectionShape();
    // A dragged rectangle or ellipse has had no outline of its own yet.
    if (selection->isPolygonShape())
        selection->setSrcPath(selection->pathForRect(drawn));
    selection->fixOrderOfFirstTwoPoints();
    // Clipping an outline the canvas holds changes nothing, and would turn a thin rectangle
    // (a drag along one axis) into nothing.
    const QRectF canvasArea = canvasRect();
    const QRectF box = selection->boundingBox();
    if (box.left() < canvasArea.left() || box.top() < canvasArea.top() ||
        box.right() > canvasArea.right() || box.bottom() > canvasArea.bottom())
        selection->constrainPath(canvasArea);
    bool accepted = true;
    if (selection->isPolygonShape()) {
        const QList<QPointF> points = selection->points();
        const double threshold = pixelThreshold();
        // The first two points are compared as corners, and reaching the threshold along one axis
        // is enough. With a threshold of 3, corners (10,10) and (50,10) pass because x differs by
        // 40. Shapes for which isPolygonShape is false skip this test and stay accepted.
        accepted = points.size() >= 2 && (std::abs(points[1].x() - points[0].x()) >= threshold ||
                                          std::abs(points[1].y() - points[0].y()) >= threshold);
    }
    if (accepted) {
        const QRectF kept = selection->boundingBox();
        selection->setSrcRect(kept);
        // The other shapes get their source path rebuilt, because clipping may have shrunk the box
        // since it was first set. These two keep the path they have.
        if (shape != SelectionGraphic::MagicWandShape && shape != SelectionGraphic::PolygonShape) {
            selection->setSrcPath(selection->pathForRect(kept));
            selection->lockToCurrentAspectRatio();
        }
    }
    auto& collector = DataCollector::sharedDataCollector();
    if (shape == SelectionGraphic::MagicWandShape)
        collector.incrementKey(QStringLiteral("MagicWand Selection Created"),
                               QStringLiteral("Editor"));
    else if (shape == SelectionGraphic::LassoShape)
        collector.incrementKey(QStringLiteral("Lasso Selection Created"), QStringLiteral("Editor"));
    return accepted;
}

namespace {

// Canvas points (y up) of `area` to the pixels (y down) of its picture at `scale`.
QTransform pointsToPixels(const QRectF& area, double scale) {
    // Flips y around the top of the area. For an area at (0,0) of 100 by 50 and a scale of 2, the
    // point (10,40) becomes pixel (20,20) and the origin becomes (0,100).
    return QTransform(scale, 0, 0, -scale, -area.x() * scale, (area.y() + area.height()) * scale);
}

// Sets the outline and its corners, undoably back to the outline before (and forward again).
void setOutlineWithUndo(const std::shared_ptr<SelectionGraphic>& selection,
                        const std::optional<Platform::BezierPath>& outline,
                        Platform::UndoManager* undo) {
    // The step is registered before the path changes because it must capture the old value.
    if (undo && selection->allowsUndo()) {
        // No outline before is a null value.
        const std::optional<Platform::BezierPath> before = selection->path();
        undo->registerStep(
            selection.get(),
            std::make_unique<Platform::ChangeValueStep>(
                selection, QStringLiteral("path"),
                before ? QVariant::fromValue(*before) : QVariant(),
                [undo](const Platform::ObjectRef& object, const QString&, const QVariant& value) {
                    // Undoing calls this same function, which registers the reverse step in turn;
                    // that is how redo comes about.
                    setOutlineWithUndo(std::static_pointer_cast<SelectionGraphic>(object),
                                       value.isValid()
                                           ? std::optional(value.value<Platform::BezierPath>())
                                           : std::nullopt,
                                       undo);
                }));
    }
    selection->setPath(outline);
    // Clearing the outline leaves the corner points where they were.
    if (outline)
        selection->setPointsByBoundingBox(outline->bounds());
}

// Pixels of the area's picture cut down to the outline, transparent outside it.
QImage cutToOutline(const QImage& pixels, const Platform::BezierPath& outline, const QRectF& area,
                    double scale) {
    const QTransform toPixels = pointsToPixels(area, scale);
    // Rounds outwards so that partly covered edge pixels are kept: a span from 3.2 to 7.5 becomes
    // 3 to 8.
    const QRect target = toPixels.mapRect(outline.bounds()).toAlignedRect();
    QImage cropped(target.size(), QImage::Format_ARGB32_Premultiplied);
    if (cropped.isNull())
        return cropped;
    cropped.fill(Qt::transparent);
    QPainter painter(&cropped);
    // Qt applies the left factor first, so points become picture pixels and then move relative to
    // the target's corner. The picture is drawn below with the same offset, which keeps clip and
    // pixels aligned.
    QPainterPath clip =
        (toPixels * QTransform::fromTranslate(-target.x(), -target.y())).map(outline.path());
    // Odd-even filling keeps inner loops of the outline as holes.
    clip.setFillRule(Qt::OddEvenFill);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(-target.x(), -target.y()), pixels);
    return cropped;
}

// How far past the outline's pixels the fill reaches: the facade grows the mask by two
// pixels and reads one beyond that; the rest is slack for the outline's rounding.
constexpr int kFillMargin = 6;

// The part of a picture a content-aware fill of `outline` reads and writes, the rest of the
// picture changing nothing of it: its pixels at `scale`, their canvas points, and the outline's
// mask over them at the same size. Converting, masking and filling a whole large capture for a
// small hole cost three times what the fill itself does.
struct HoleArea {
    QImage pixels;
    QImage mask;
    QRectF area;
    QRect inPicture; // the pixels' place in the whole picture
};

// The whole picture at `scale`, as the facade would draw it; shared, not copied, when it is
// kept at that size.
QImage pictureAtScale(const Platform::Image& source, double scale) {
    const QImage whole = source.bestRepresentation().image();
    // Fractions of a pixel are cut off, not rounded: 100.6 becomes 100.
    const QSize size(int(unsigned(source.size().width() * scale)),
                     int(unsigned(source.size().height() * scale)));
    // Three outcomes share this test: a missing picture comes back null, an empty target size
    // gives a null image, and a picture already at the right size is returned as it is.
    if (whole.isNull() || size.isEmpty() || whole.size() == size)
        return size.isEmpty() ? QImage() : whole;
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull())
        return drawn;
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    // Source mode writes colour and alpha as they are instead of blending them over the cleared
    // image.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), QSizeF(size)), whole);
    return drawn;
}

std::optional<HoleArea> holeArea(const Platform::Image& source, const Platform::BezierPath& outline,
                                 const QRectF& area, double scale) {
    // Written as a negation so that a NaN scale is refused too.
    if (!(scale > 0) || outline.isEmpty())
        return std::nullopt;
    const QImage whole = pictureAtScale(source, scale);
    if (whole.isNull())
        return std::nullopt;
    const QTransform toPixels = pointsToPixels(area, scale);
    // The margin is cut off at the picture's edges. Outline pixels 2 to 12 widen to -4 to 18 and
    // end up as 0 to 18.
    const QRect wanted = toPixels.mapRect(outline.bounds())
                             .toAlignedRect()
                             .adjusted(-kFillMargin, -kFillMargin, kFillMargin, kFillMargin) &
                         whole.rect();
    if (wanted.isEmpty())
        return std::nullopt;
    HoleArea hole;
    // copy gives the hole pixels of its own, so they no longer depend on the picture they came
    // from.
    hole.pixels = whole.copy(wanted);
    hole.inPicture = wanted;
    // Converts the pixel rectangle back to points with y up, measuring from its lower edge. In a
    // 100 by 50 area at the origin with scale 2, pixels at (20,40) sized 60 by 20 become an area
    // at (10,20) sized 30 by 10.
    hole.area = QRectF(area.x() + wanted.x() / scale,
                       area.y() + area.height() - (wanted.y() + wanted.height()) / scale,
                       wanted.width() / scale, wanted.height() / scale);
    hole.mask = QImage(wanted.size(), QImage::Format_ARGB32_Premultiplied);
    if (hole.pixels.isNull() || hole.mask.isNull())
        return std::nullopt;
    hole.mask.fill(Qt::transparent);
    // The path is shifted by the same corner the pixels were cut at, so mask and pixels match one
    // to one.
    QPainterPath path =
        (toPixels * QTransform::fromTranslate(-wanted.x(), -wanted.y())).map(outline.path());
    path.setFillRule(Qt::OddEvenFill);
    QPainter painter(&hole.mask);
    painter.fillPath(path, Qt::white);
    return hole;
}

// The facade's fill of a hole. The pixels go at one pixel a point, so that their size is not
// rounded on the way.
QImage filledHole(KRVVision& vision, const HoleArea& hole) {
    const Platform::Image filled = vision.filledImageWithExpandedLingo(
        Platform::Image(Platform::Bitmap(hole.pixels, QSizeF(hole.pixels.size()))),
        Platform::Image(Platform::Bitmap(hole.mask, QSizeF(hole.mask.size()))), 1.0);
    return filled.bestRepresentation().image();
}

} // namespace

// Covers the whole area, unlike the masks built in holeArea, which cover only the outline's
// surroundings. Inside the outline it is white, outside transparent. The size is truncated, so a
// width of 33.4 points at scale 2 gives 66 pixels.
QImage BaseSelectionTool::selectionMask(const Platform::BezierPath& outline, const QRectF& area,
                                        double scale) {
    QImage mask(int(area.width() * scale), int(area.height() * scale),
                QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return mask;
    mask.fill(Qt::transparent);
    QPainterPath path = pointsToPixels(area, scale).map(outline.path());
    path.setFillRule(Qt::OddEvenFill);
    QPainter painter(&mask);
    painter.fillPath(path, Qt::white);
    return mask;
}

// What comes back depends on the selection. For a piece with a parent image it is the parent's
// whole picture with the hole filled; otherwise it is only the filled pixels inside the outline.
// Any failure gives an empty bitmap. In the second case the selection itself may change too: its
// outline can grow, and its aspect ratio is locked.
Platform::Bitmap BaseSelectionTool::generateContentAwareFill(SelectionGraphic& selection) {
    const auto canvas = imageController();
    if (!canvas)
        return {};
    const double scale = documentScale();
    std::optional<Platform::Image> source;
    Platform::BezierPath outline = selection.path().value_or(Platform::BezierPath());
    QRectF area = canvasRect();
    const auto* piece = dynamic_cast<SmartMoveGraphic*>(&selection);
    const auto parent = piece ? piece->parentGraphic() : nullptr;
    if (parent && parent->image()) {
        // The parent's picture, at its shown size when it is shown scaled.
        const QRectF box = parent->boundingBox();
        const QImage pixels = parent->isScaled()
                                  ? parent->image()->render(
                                        QSize(int(box.width() * scale), int(box.height() * scale)))
                                  : parent->image()->render(parent->image()->bitmap().size());
        // The bitmap is labelled with the box's size in points whatever its pixel count;
        // pictureAtScale later derives the working size from that.
        source = Platform::Image(Platform::Bitmap(pixels, box.size()));
        area = QRectF(QPointF(), box.size());
        // From here on the coordinates are the parent's own, starting at zero. If the outline
        // begins at x 120 on the canvas and the piece at x 20 in its parent, the outline moves by
        // -100.
        const QRectF local = piece->boundsLocalizedToParent();
        outline.transform(QTransform::fromTranslate(local.x() - outline.bounds().x(),
                                                    local.y() - outline.bounds().y()));
    } else {
        source = canvas->renderFlatCanvasImage();
    }
    // Checked before holeArea because source is dereferenced there and may hold nothing when the
    // canvas gave no image.
    if (!source || source->size().isEmpty() || outline.isEmpty())
        return {};
    const std::optional<HoleArea> hole = holeArea(*source, outline, area, scale);
    if (!hole)
        return {};
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Simple AutoFill Performed"),
                                                      QStringLiteral("Editor"));
    const QImage filledPixels = filledHole(canvas->visorix(), *hole);
    if (filledPixels.isNull())
        return {};
    if (parent) {
        // The parent's whole picture with the hole filled in.
        QImage pixels =
            pictureAtScale(*source, scale).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Painting detaches pixels from any data shared with source, so the parent's own picture
        // is not altered.
        QPainter painter(&pixels);
        // Filled pixels replace what was there, transparent ones included, rather than being
        // blended over the old content.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(hole->inPicture.topLeft(), filledPixels);
        // The painter has to be finished before the bitmap takes the image, since copying a QImage
        // that is still being painted on forces a deep copy.
        painter.end();
        return Platform::Bitmap(pixels, area.size());
    }
    const QImage& pixels = filledPixels;
    // The filled pixels cover only the hole, so the area they are mapped with must shrink to
    // match. With the canvas area, cutToOutline would look for the outline in the wrong place.
    area = hole->area;
    // With snapping on, the outline grows to the mask the facade filled, so that the lifted
    // or deleted area takes the edge pixels the fill covers.
    if (const KRVVision* vision = canvas->krvVision(); vision && selection.shouldAutoexpandPath()) {
        // The expanded mask belongs to the fill just made, so it must be read after filledHole.
        Platform::BezierPath grown =
            MaskImages::tracedPath(MaskImages::maskFromImage(vision->expandedFillImageRef()));
        // When the trace finds nothing, the selection keeps its outline and the crop uses that.
        if (!grown.isEmpty()) {
            grown.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
            // The trace is in pixels and the outline in points: 8 pixels at scale 2 become 4
            // points.
            grown.transform(QTransform::fromScale(1 / scale, 1 / scale));
            const double s = 1 / scale;
            // The grown outline starts one pixel before the old box on both axes. At scale 2, a
            // box at (20,30) gives an origin of (19.5,29.5).
            const QPointF origin = selection.boundingBox().topLeft() - QPointF(s, s);
            Platform::BezierPath moved = grown;
            moved.transform(QTransform::fromTranslate(origin.x() - grown.bounds().x(),
                                                      origin.y() - grown.bounds().y()));
            // shared_from_this requires the selection to be owned by a shared_ptr, so a graphic on
            // the stack cannot be passed here.
            setOutlineWithUndo(
                std::static_pointer_cast<SelectionGraphic>(selection.shared_from_this()), moved,
                canvas->undoManager());
            // The crop below must use the grown outline, or the bitmap would not have the size of
            // the selection it belongs to.
            outline = moved;
        }
    }
    const QImage cropped = cutToOutline(pixels, outline, area, scale);
    if (cropped.isNull())
        return {};
    selection.lockToCurrentAspectRatio();
    return Platform::Bitmap(cropped, outline.bounds().size());
}

// Declines the two cases the request path does not handle: a piece filled within its parent's
// picture, and a selection whose outline grows after the fill.
bool BaseSelectionTool::fillsOffMainThread(const SelectionGraphic& selection) const {
    const auto* piece = dynamic_cast<const SmartMoveGraphic*>(&selection);
    if ((piece && piece->parentGraphic()) || selection.shouldAutoexpandPath())
        return false;
    const QSizeF pixels = canvasSize() * documentScale();
    // The sides are widened to 64 bits before multiplying, so the product of a very large canvas
    // cannot overflow an int.
    return qint64(pixels.width()) * qint64(pixels.height()) >= kPixelsOffMainThread;
}

// Does the part that needs the canvas and the document. Outline, scale, pixels and mask all travel
// in the request, so later changes to the selection do not reach a fill already under way.
std::optional<BaseSelectionTool::FillRequest>
BaseSelectionTool::contentAwareFillRequest(const SelectionGraphic& selection) {
    const auto canvas = imageController();
    if (!canvas)
        return std::nullopt;
    FillRequest request;
    request.scale = documentScale();
    request.outline = selection.path().value_or(Platform::BezierPath());
    const std::optional<Platform::Image> source = canvas->renderFlatCanvasImage();
    if (!source || source->size().isEmpty() || request.outline.isEmpty())
        return std::nullopt;
    std::optional<HoleArea> hole = holeArea(*source, request.outline, canvasRect(), request.scale);
    if (!hole)
        return std::nullopt;
    // Only the images are moved out; the hole's area is still valid when it is read below.
    request.source = std::move(hole->pixels);
    request.mask = std::move(hole->mask);
    request.area = hole->area;
    // Counted when the request is made, so a fill that later yields nothing is included.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Simple AutoFill Performed"),
                                                      QStringLiteral("Editor"));
    return request;
}

// Reads only its arguments, not the tool, the canvas or the selection. The result is the filled
// picture cut to the outline, as in the parentless case of generateContentAwareFill, or an empty
// bitmap when the fill or the crop fails.
Platform::Bitmap BaseSelectionTool::contentAwareFillForRequest(KRVVision& vision,
                                                               const FillRequest& request) {
    // The place in the whole picture stays empty because it serves only to paste into a parent's
    // picture, which does not happen here.
    const QImage pixels =
        filledHole(vision, HoleArea{request.source, request.mask, request.area, {}});
    if (pixels.isNull())
        return {};
    const QImage cropped = cutToOutline(pixels, request.outline, request.area, request.scale);
    return cropped.isNull() ? Platform::Bitmap()
                            : Platform::Bitmap(cropped, request.outline.bounds().size());
}

QSizeF BaseSelectionTool::canvasSize() const {
    return canvasRect().size();
}

QRectF BaseSelectionTool::canvasRect() const {
    const auto doc = document();
    // Without a document or its data the canvas is an empty rectangle, and canvasSize is then zero
    // as well.
    return doc && doc->docData() ? doc->docData()->canvasRect() : QRectF();
}

double BaseSelectionTool::documentScale() const {
    const auto doc = document();
    // Falling back to 1 rather than 0 keeps the divisions by scale defined when there is no
    // document.
    return doc ? doc->scale() : 1.0;
}
