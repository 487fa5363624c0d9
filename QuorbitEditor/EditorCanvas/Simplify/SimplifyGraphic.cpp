/*
 * Draws its fill from one of two places: the object's own colour, or a palette slot looked up
 * first in the tool data of its document, then in a carried snapshot, then in the Simplify tool.
 * Shapes and text lines ask for that colour as they are drawn, while picture kinds hold an already
 * recoloured image that has to be renewed when the palette colour changes. Two process-wide
 * caches, one of shape files and one of recoloured images, keep large batches of placeholders
 * cheap. Copying, archiving and joining a document carry the group, fill, snapshot and image state
 * along, and several of those steps depend on their order.
 */
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/KeySetObservation.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/PDFColorEditing.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// These strings name the archived fields; encodeWithCoder and initWithCoder must use the same
// ones, and an object saved under a changed key would read back without that field.
const QString kGroupKey = QStringLiteral("colorPaletteGroupingKey");
const QString kTypeKey = QStringLiteral("simplifyGraphicTypeKey");
const QString kFillKey = QStringLiteral("simplifyFillColorKey");
const QString kBackgroundKey = QStringLiteral("backgroundTextColorKey");
const QString kControlPointKey = QStringLiteral("_controlPoint");
const QString kTextHeightKey = QStringLiteral("simplifyTextHeightKey");
const QString kGapKey = QStringLiteral("simplifyGapSizeKey");
const QString kAlignmentKey = QStringLiteral("horizontalTextAlignmentKey");
const QString kAutoKey = QStringLiteral("keyIsAutoSimplify");
const QString kEditsKey = QStringLiteral("keyHasManualEdits");
const QString kToolDataKey = QStringLiteral("toolDataKey");

const QPointF kRoundedControlPoint(0.95, 1);

// Made once: a placeholder joining a document reads all four, and Auto Simplify adds hundreds.
const QString& paletteKey(int index) {
    static const QString keys[] = {QStringLiteral("paletteColor1"), QStringLiteral("paletteColor2"),
                                   QStringLiteral("paletteColor3"),
                                   QStringLiteral("paletteColor4")};
    // An index outside 0-3 falls on the nearest slot instead of reading past the array: 7 gives
    // paletteColor4, -2 gives paletteColor1. Group 4 must therefore be ruled out by the caller, or
    // it would pass for the last slot.
    return keys[std::clamp(index, 0, 3)];
}

// Matches the stored type exactly and converts nothing, so a missing entry or one of another type
// comes back as none and the caller picks the fallback.
std::optional<Platform::Color> colorValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Platform::Color>())
        return value.value<Platform::Color>();
    return std::nullopt;
}

// Recoloured shape images by (shape data, colour): a repaint after a palette change, and
// every further placeholder of the same shape and colour, renders no PDF again.
struct RecolorCache {
    QMutex mutex;
    QHash<QByteArray, std::optional<AnnotationImage>> images;
};

// A function-local static is built on first use, and its initialisation is thread-safe in C++; the
// mutex inside guards the lookups and inserts after that.
RecolorCache& recolorCache() {
    static RecolorCache cache;
    return cache;
}

// Returns the image in the given colour, from the cache where possible. The lock is released while
// the PDF is rendered, so other threads are not held up; two threads missing on the same key may
// both render, and the later insert replaces the earlier one.
std::optional<AnnotationImage> recolored(const AnnotationImage& image,
                                         const Platform::Color& color) {
    const QColor q = color.toQColor();
    QByteArray key = image.pdfData();
    // Without PDF data there is nothing to recolour and no content to key on, so the image goes
    // back as it came and is not cached.
    if (key.isEmpty())
        return image;
    // The key is the complete PDF bytes followed by the colour in hex. rgba64 has 16 bits per
    // channel, alpha included, so colours that would look equal at 8 bits still get their own
    // entries.
    key.append(QByteArray::number(q.rgba64(), 16));
    {
        QMutexLocker lock(&recolorCache().mutex);
        const auto it = recolorCache().images.constFind(key);
        if (it != recolorCache().images.constEnd())
            return *it;
    }
    auto result = PDFColorEditing::pdfSUIImageWithColor(image, color, true);
    QMutexLocker lock(&recolorCache().mutex);
    // The size is tested before the insert, so the cache peaks at 513 entries and is then emptied
    // as a whole. Results are handed out by value, which is why clearing cannot disturb an image
    // already returned. A failed recolouring is stored as none and is not tried again until the
    // cache is cleared.
    if (recolorCache().images.size() > 512)
        recolorCache().images.clear();
    recolorCache().images.insert(key, result);
    return result;
}

} // namespace

SimplifyGraphic::SimplifyGraphic() {
    setDefaults();
}

SimplifyGraphic::SimplifyGraphic(const QList<QPointF>& points) {
    setDefaults();
    setPoints(points);
}

// The order matters: the defaults supply the fill that a group outside 0-4 is matched against, and
// the tool data must be in place before the last call looks the palette colour up. An invalid kind
// becomes Image.
SimplifyGraphic::SimplifyGraphic(const std::optional<AnnotationImage>& image, const QPointF& center,
                                 const QSizeF& size, float rotation, qint32 group, qint64 type)
    : StampImageGraphic(image, center, size, rotation) {
    setDefaults();
    setColorPaletteGroup(group);
    // Written straight to the field: the setter would ignore an invalid kind instead of replacing
    // it.
    m_type = isValidType(type) ? type : Image;
    setControlPoint(kRoundedControlPoint);
    if (auto* tool = simplifyTool()) {
        if (const auto document = tool->paletteDocument(); document && document->docData())
            m_toolData = document->docData()->toolData();
    }
    updateImageUsingColorPaletteGroup();
}

// Shared by the constructors and initWithCoder. It leaves kind and group alone; those start from
// the member initialisers.
void SimplifyGraphic::setDefaults() {
    setToolType(ToolSimplify);
    setStrokeWidth(0);
    setShadow(std::nullopt);
    m_privateFillColor = SimplifyTool::initialColor();
}

QString SimplifyGraphic::shapePath(const QString& fileName) {
    return Platform::Bundle::main().resourcePath(
        QString::fromLatin1(Constants::kSimplifyFolderName) + QLatin1Char('/') + fileName);
}

std::optional<AnnotationImage> SimplifyGraphic::shapeImageNamed(const QString& fileName) {
    return shapeImageAtPath(shapePath(fileName));
}

// The lock is held across the read, so threads asking for the same new shape wait for one read
// instead of each doing their own. A file that opens but yields no image is not remembered either.
std::optional<AnnotationImage> SimplifyGraphic::shapeImageAtPath(const QString& path) {
    // The shapes are resources of the program: each file is read once, not per placeholder
    // (Auto Simplify makes hundreds at a time).
    static QMutex mutex;
    static QHash<QString, std::optional<AnnotationImage>> shapes;
    QMutexLocker lock(&mutex);
    if (const auto found = shapes.constFind(path); found != shapes.cend())
        return *found;
    QFile file(path);
    std::optional<AnnotationImage> image;
    if (file.open(QIODevice::ReadOnly))
        image = AnnotationImage::fromPdfData(file.readAll());
    // A missing file is asked for again: it may be put in place while the program runs.
    if (image)
        shapes.insert(path, image);
    return image;
}

std::shared_ptr<SimplifyGraphic> SimplifyGraphic::placeholder(qint32 group, qint64 type) {
    // Without the shape file the object is still a rectangle of its kind and colour: a
    // placeholder that drew nothing would leave what it should hide in view.
    const QString path = shapePath(QString::fromLatin1(kRectangleShapeFile));
    const auto image = shapeImageAtPath(path);
    auto graphic = std::make_shared<SimplifyGraphic>(image, QPointF(), QSizeF(), 0.0f, group, type);
    // The path serves as the identity of the picture: isEqualToSimplify compares identifiers for
    // the image kinds.
    if (image)
        graphic->setIdentifier(path);
    return graphic;
}

std::shared_ptr<SimplifyGraphic> SimplifyGraphic::withSimplification(const QRectF& bounds,
                                                                     qint64 dominantColorIndex) {
    // The range is tested on the 64-bit value before narrowing; 4294967296 cast first would turn
    // into group 0. Anything outside 0-4 is passed on as -1, which setColorPaletteGroup resolves
    // to the nearest palette colour, ungrouped.
    const qint32 group = dominantColorIndex >= 0 && dominantColorIndex <= kUngrouped
                             ? qint32(dominantColorIndex)
                             : -1;
    auto graphic = placeholder(group, Rectangle);
    graphic->m_isAutoSimplify = true;
    graphic->setPointsByBoundingBox(bounds);
    return graphic;
}

QString SimplifyGraphic::className() const {
    return QStringLiteral("SimplifyGraphic");
}

bool SimplifyGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("SimplifyGraphic") || StampImageGraphic::isKindOfClass(name);
}

// Gives access to the properties by name, built once for the class. Writes go through the setters,
// so setting "simplifyGraphicType" by name also runs the kind-change rule. The names must agree
// with those in setOfToolModifyableKeys.
const Platform::PropertyTable& SimplifyGraphic::propertyTable() const {
    using SG = SimplifyGraphic;
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ImageGraphic::propertyTable())
            .add(QStringLiteral("simplifyGraphicType"), &SG::simplifyGraphicType,
                 &SG::setSimplifyGraphicType)
            .add(QStringLiteral("colorPaletteGroup"), &SG::colorPaletteGroup,
                 &SG::setColorPaletteGroup)
            .add(QStringLiteral("simplifyFillColor"), &SG::simplifyFillColor,
                 &SG::setSimplifyFillColor)
            .add(QStringLiteral("backgroundTextColor"), &SG::backgroundTextColor,
                 &SG::setBackgroundTextColor)
            .add(QStringLiteral("simplifyTextHeight"), &SG::simplifyTextHeight,
                 &SG::setSimplifyTextHeight)
            .add(QStringLiteral("simplifyGapSize"), &SG::simplifyGapSize, &SG::setSimplifyGapSize)
            .add(QStringLiteral("horizontalTextAlignment"), &SG::horizontalTextAlignment,
                 &SG::setHorizontalTextAlignment)
            .add(QStringLiteral("isAutoSimplify"), &SG::isAutoSimplify, &SG::setIsAutoSimplify)
            .add(QStringLiteral("hasManualEdits"), &SG::hasManualEdits, &SG::setHasManualEdits)
            .add(QStringLiteral("finalized"), &SG::finalized, &SG::setFinalized);
    return table;
}

QString SimplifyGraphic::description() const {
    const QRectF b = boundingBox();
    return QStringLiteral("<SimplifyGraphic> bounds: {{%1, %2}, {%3, %4}} colorPaletteGroup: %5 "
                          "autoSimplify: %6 simplifyGraphicType: %7")
        .arg(b.x())
        .arg(b.y())
        .arg(b.width())
        .arg(b.height())
        .arg(m_group)
        .arg(m_isAutoSimplify ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(m_type);
}

// The kind-change rule: an invalid kind is ignored, turning into a rounded rectangle resets the
// rounding knob, and an Auto Simplify object given any kind but Rectangle counts as edited by
// hand. Setting RoundedRectangle again keeps the knob where it is.
void SimplifyGraphic::setSimplifyGraphicType(qint64 type) {
    if (!isValidType(type))
        return;
    const qint64 old = m_type;
    m_type = type;
    if (type == RoundedRectangle && old != RoundedRectangle)
        setControlPoint(kRoundedControlPoint);
    if (m_isAutoSimplify && type != Rectangle)
        m_hasManualEdits = true;
}

bool SimplifyGraphic::isTextShapeType() const {
    return m_type == VariableText || m_type == JustifiedText || m_type == AllJustifiedText;
}

bool SimplifyGraphic::isImageType() const {
    return m_type == Image || m_type == MediaPlaceholder || m_type == Avatar;
}

// A valid group is just stored. The image and fill do not follow until
// updateImageUsingColorPaletteGroup runs or, for the fill, until simplifyShapeColor is next asked.
void SimplifyGraphic::setColorPaletteGroup(qint32 group) {
    if (group >= 0 && group <= kUngrouped) {
        m_group = group;
        return;
    }
    // A group no palette slot answers would give no colour at all; the object keeps the
    // palette colour nearest to its own instead, ungrouped.
    m_group = kUngrouped;
    if (auto* tool = simplifyTool())
        if (const auto nearest = tool->nearestPaletteColor(m_privateFillColor))
            m_privateFillColor = *nearest;
}

// Outside the gallery the tool decides which group the colour belongs to, so picking a colour can
// change the link to the palette. The comparison has to come before the assignment, since it needs
// the old fill. The object is marked as edited even when the colour stays the same.
void SimplifyGraphic::setSimplifyFillColor(const Platform::Color& color) {
    if (auto* tool = simplifyTool(); tool && !isInGallery())
        m_group = tool->groupForColor(color);
    if (!SimplifyTool::sameColor(color, m_privateFillColor))
        updateImageWithColor(color);
    m_privateFillColor = color;
    m_hasManualEdits = true;
}

// Live document data wins while it has entries; empty data counts as none and gives way to the
// snapshot. With neither, the result is an empty map.
QVariantMap SimplifyGraphic::documentToolData() const {
    if (const auto data = std::dynamic_pointer_cast<ImageDocumentData>(documentData()))
        if (!data->toolData().isEmpty())
            return data->toolData();
    return m_toolData.value_or(QVariantMap());
}

// Moving into a document with another palette must not change how the object looks, so the link to
// the group is cut and the fill it had stays. All four slots are compared, not just the object's
// own: an object of group 0 is ungrouped when paletteColor4 differs, and a slot absent on either
// side counts as different. Leaving a document, or joining one without tool data, keeps both group
// and snapshot.
void SimplifyGraphic::setDocumentData(const Platform::ObjectRef& data) {
    StampImageGraphic::setDocumentData(data);
    const auto document = std::dynamic_pointer_cast<ImageDocumentData>(data);
    if (!document || document->toolData().isEmpty())
        return;
    if (m_toolData) {
        const QVariantMap mine =
            m_toolData->value(QString::fromLatin1(SimplifyTool::kToolName)).toMap();
        const QVariantMap theirs =
            document->toolData().value(QString::fromLatin1(SimplifyTool::kToolName)).toMap();
        for (int i = 0; i < 4; ++i) {
            const auto a = colorValue(mine.value(paletteKey(i)));
            const auto b = colorValue(theirs.value(paletteKey(i)));
            if (!a || !b || !SimplifyTool::sameColor(*a, *b)) {
                m_group = kUngrouped;
                break;
            }
        }
    }
    // Replaced only after the comparison, which needs the old snapshot. From here on it lets the
    // object find its colours once it is outside the document.
    m_toolData = document->toolData();
}

SimplifyTool* SimplifyGraphic::simplifyTool() const {
    // The flag tells "none handed in" from "null handed in": after setSimplifyTool(nullptr) the
    // object has no tool at all instead of falling back to the shared one, so callers test the
    // result for null.
    return m_toolSet ? m_tool : SimplifyTool::instance();
}

bool SimplifyGraphic::shouldConstrainAspectRatio(quint32 modifierFlags) const {
    return (modifierFlags & (1u << 17)) != 0;
}

// An Auto Simplify object is accepted even where the base class would turn it down.
bool SimplifyGraphic::isValid() const {
    return StampImageGraphic::isValid() || m_isAutoSimplify;
}

// Width over height of the picture, so 40 x 20 gives 2. Both sides must be positive, which also
// keeps a zero height out of the division.
double SimplifyGraphic::minOriginalAspectRatio() const {
    if (image()) {
        const QSizeF size = image()->size();
        if (size.width() > 0 && size.height() > 0)
            return size.width() / size.height();
    }
    // Without a picture the object has no shape of its own to keep.
    return 1;
}

QList<QPointF> SimplifyGraphic::hotKnobs() const {
    if (m_type == RoundedRectangle)
        return controlPointHotKnobs();
    return StampImageGraphic::hotKnobs();
}

ResizableKnobControl::KnobMover SimplifyGraphic::grabKnobModifierUnderPoint(const QPointF& point,
                                                                            float tolerance) const {
    // On a box at most 10 wide every grab moves the first point, wherever it lands. The test comes
    // first, so such a narrow rounded rectangle does not offer its rounding knob here.
    if (boundingBox().width() <= 10)
        return &ResizableKnobControl::moveFirstPointTo;
    if (m_type == RoundedRectangle) {
        const QList<QRectF> control = controlKnobRectsWithTolerance(tolerance);
        if (!control.isEmpty() && control.first().contains(point))
            return static_cast<KnobMover>(&ShapeGraphic::moveControlPointToPoint);
    }
    return StampImageGraphic::grabKnobModifierUnderPoint(point, tolerance);
}

void SimplifyGraphic::moveBy(const QPointF& delta) {
    StampImageGraphic::moveBy(delta);
    m_hasManualEdits = true;
}

QSet<QString> SimplifyGraphic::setOfToolModifyableKeys() const {
    // The same for every placeholder; the document asks on every join and leave.
    static const QSet<QString> keys = [this] {
        QSet<QString> all = StampImageGraphic::setOfToolModifyableKeys();
        all.unite({QStringLiteral("visibleOpacity"), QStringLiteral("simplifyTextHeight"),
                   QStringLiteral("simplifyGapSize"), QStringLiteral("horizontalTextAlignment"),
                   QStringLiteral("simplifyGraphicType"), QStringLiteral("backgroundTextColor"),
                   QStringLiteral("simplifyFillColor"), QStringLiteral("controlPoint")});
        return all;
    }();
    return keys;
}

// One token covers the whole key set. The handler is asked for the old value and for a call ahead
// of the change as well as after it. Starting twice with the same observer adds a second
// registration.
void SimplifyGraphic::startObservingWithObserver(const void* observer,
                                                 const Platform::KeyValueObserver& handler) {
    // What a shape observes: "points", the tool-modifiable keys and "rotation".
    static const QSet<QString> keys = [this] {
        QSet<QString> all = setOfToolModifyableKeys();
        all << QStringLiteral("points") << QStringLiteral("rotation");
        return all;
    }();
    m_observers.emplace_back(observer, Platform::observeKeys(*this, keys,
                                                             Platform::KeyValueObservingOld |
                                                                 Platform::KeyValueObservingPrior,
                                                             handler));
}

void SimplifyGraphic::stopObservingWithObserver(const void* observer) {
    // Searched from the back so that the latest registration of this observer goes first; two
    // starts need two stops.
    for (auto it = m_observers.rbegin(); it != m_observers.rend(); ++it)
        if (it->first == observer) {
            // A reverse iterator's base points one element past it, so the step forward is needed
            // to erase the element that was found and not its neighbour.
            m_observers.erase(std::next(it).base());
            return;
        }
    Platform::log(
        QStringLiteral("*** safeRemoveObserver exception ***  - tried to remove observer, "
                       "self = %@, keypath = points"),
        description());
}

// Style is compared as well as kind, but the fill is not: two ungrouped circles of different
// colours match if their control points are equal. Text kinds compare their line settings instead
// of the control point.
bool SimplifyGraphic::isEqualToSimplify(const ShapeGraphic& other) const {
    const auto* o = dynamic_cast<const SimplifyGraphic*>(&other);
    if (!o)
        return false;
    if (isImageType())
        return identifier() == o->identifier() && m_group == o->m_group;
    if (m_group != o->m_group || m_type != o->m_type)
        return false;
    if (isTextShapeType())
        return SimplifyTool::sameColor(m_backgroundTextColor, o->m_backgroundTextColor) &&
               m_alignment == o->m_alignment && m_gapSize == o->m_gapSize &&
               m_textHeight == o->m_textHeight;
    return controlPoint() == o->controlPoint();
}

// The remembered colour and recoloured image travel together, since recolorFromPalette needs both
// to tell whether the picture is up to date. The control point is set after the kind, because a
// change to RoundedRectangle resets it. The palette update comes last, when the new group is
// known.
void SimplifyGraphic::syncPropertiesWithGraphic(const SimplifyGraphic& other) {
    StampImageGraphic::syncPropertiesWithGraphic(other);
    m_imageColor = other.m_imageColor;
    m_recoloredImage = other.m_recoloredImage;
    m_group = other.m_group;
    setSimplifyGraphicType(other.m_type);
    m_backgroundTextColor = other.m_backgroundTextColor;
    m_textHeight = other.m_textHeight;
    m_alignment = other.m_alignment;
    m_gapSize = other.m_gapSize;
    setControlPoint(other.controlPoint());
    updateImageUsingColorPaletteGroup();
}

// The cast relies on makeInstance producing this class. The flags are written after the copy, as
// copyValuesInto leaves them out, and the tool data in force now is frozen into the snapshot so
// that its palette colours can be found without the document.
std::shared_ptr<ShapeGraphic> SimplifyGraphic::snapshotCopy() const {
    auto snapshot = StampImageGraphic::snapshotCopy();
    auto& s = static_cast<SimplifyGraphic&>(*snapshot);
    s.m_isAutoSimplify = m_isAutoSimplify;
    s.m_hasManualEdits = m_hasManualEdits;
    s.m_finalized = m_finalized;
    s.m_toolData = documentToolData();
    return snapshot;
}

// If recolouring fails, the picture and the remembered colour both stay as they were, so the next
// palette update still sees a mismatch.
void SimplifyGraphic::updateImageWithColor(const Platform::Color& color) {
    if (!image())
        return;
    if (auto result = recolored(*image(), color)) {
        setImage(result);
        m_imageColor = quint64(color.toQColor().rgba64());
        // Taken from image() after it was set, because recolorFromPalette later compares it with
        // exactly that value.
        m_recoloredImage = image();
    }
}

// Gives -1 on an axis where the first point is the smaller, else 1. For (10, 50) and (30, 20) that
// is (-1, 1), so adjustPointsIfFlipped swaps only x and leaves (30, 50) and (10, 20).
QPointF SimplifyGraphic::graphicScaleFromPoint(const QPointF& first, const QPointF& second) {
    return QPointF(first.x() < second.x() ? -1 : 1, first.y() < second.y() ? -1 : 1);
}

void SimplifyGraphic::adjustPointsIfFlipped() {
    QList<QPointF> p = points();
    if (p.size() < 2)
        return;
    QPointF& first = p.first();
    QPointF& last = p.last();
    const QPointF scale = graphicScaleFromPoint(first, last);
    if (scale.x() < 0) {
        const double x = first.x();
        first.setX(last.x());
        last.setX(x);
    }
    if (scale.y() < 0) {
        const double y = first.y();
        first.setY(last.y());
        last.setY(y);
    }
    setPoints(p);
}

float SimplifyGraphic::effectiveOpacity() const {
    if (auto* tool = simplifyTool(); tool && tool->simplifyShowOriginal())
        return float(tool->simplifyOpacity());
    return 1;
}

// Text and picture kinds have no outline here and give none; text gets its path from
// rectForShapeText.
std::optional<Platform::BezierPath> SimplifyGraphic::pathForSimplifyShapeType() const {
    const QRectF box = boundingBox();
    switch (m_type) {
    case Rectangle:
        return Platform::BezierPath::withRect(box);
    case Circle:
        return Platform::BezierPath::withOvalInRect(box);
    case RoundedRectangle:
        return Platform::BezierPath::withRoundedRect(box, cornerRadius(), cornerRadius());
    default:
        return std::nullopt;
    }
}

// Gallery objects ask the tool directly, as they show its current colours. Others use the
// document's data or the snapshot, and fall back to the tool only if there is neither. A snapshot
// that is present but empty still counts, and gives the initial grey.
std::optional<Platform::Color> SimplifyGraphic::documentColorForGroup(qint32 group) const {
    auto* tool = simplifyTool();
    if (isInGallery())
        return tool ? tool->colorForGroup(group) : std::nullopt;
    if (group < 0 || group > 3)
        return std::nullopt;
    const QVariantMap data = documentToolData();
    if (!data.isEmpty() || m_toolData) {
        const QVariantMap simplify =
            data.value(QString::fromLatin1(SimplifyTool::kToolName)).toMap();
        // An unset slot reads as the tool reads it: the initial grey.
        return colorValue(simplify.value(paletteKey(group))).value_or(SimplifyTool::initialColor());
    }
    return tool ? tool->colorForGroup(group) : std::nullopt;
}

// Not const, because asking for the colour also brings the stored fill in line with the palette.
// The notification is sent only on a real difference; otherwise each drawing pass would queue
// another one.
std::optional<Platform::Color> SimplifyGraphic::simplifyShapeColor() {
    if (m_group == kUngrouped)
        return m_privateFillColor;
    const auto c = documentColorForGroup(m_group);
    // No palette colour: the object's own colour, so that it still covers what it hides.
    if (!c)
        return m_privateFillColor;
    if (!SimplifyTool::sameColor(*c, m_privateFillColor)) {
        m_privateFillColor = *c;
        notifyFillColorChanged();
    }
    return c;
}

void SimplifyGraphic::recolorFromPalette() {
    auto* tool = simplifyTool();
    if (!tool || m_group == kUngrouped)
        return;
    const auto c = documentColorForGroup(m_group);
    if (!c)
        return;
    // The image follows the colour it was last given, not the stored fill: a shape read
    // from its file has not been recoloured yet, whatever the fill says.
    // Also when the image was put back from elsewhere (an undo of a gallery pick): the colour
    // remembered is that of the picture made last, not necessarily of this one.
    if (image() && (m_imageColor != quint64(c->toQColor().rgba64()) || !m_recoloredImage ||
                    !(*m_recoloredImage == *image())))
        updateImageWithColor(*c);
    m_privateFillColor = *c;
    notifyFillColorChanged();
    // The text background follows the group too, which is why initWithCoder restores the saved one
    // after this has run.
    m_backgroundTextColor = tool->backgroundTextFillColorForGroup(m_group);
}

// Registration is switched off around the recolouring so that following the palette leaves no undo
// step. The two calls must stay paired; an early return between them would leave undo off.
void SimplifyGraphic::updateImageUsingColorPaletteGroup() {
    auto* tool = simplifyTool();
    if (!tool)
        return;
    Platform::UndoManager* undo = nullptr;
    if (const auto canvas = tool->paletteImageController())
        undo = canvas->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    recolorFromPalette();
    if (undo)
        undo->enableUndoRegistration();
}

void SimplifyGraphic::notifyFillColorChanged() {
    // Panels bound through the tool controller re-read the colour once the current step is
    // over; a drawing pass never reaches them directly.
    if (!QCoreApplication::instance() || !ToolController::currentToolController())
        return;
    // The callback captures nothing, so the object may be gone by the time it runs, and the
    // controller is fetched again because it may have changed. The will/did pair changes no value;
    // it just makes observers read the colour again.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (const auto controller = ToolController::currentToolController()) {
            controller->willChangeValueForKey(QStringLiteral("simplifyFillColor"));
            controller->didChangeValueForKey(QStringLiteral("simplifyFillColor"));
        }
    });
}

// Counts the whole line-and-gap steps, plus a last line that fits without its gap. With text
// height 15 and gap 10, a box 90 high gives 3 steps and a remainder of 15, hence 4 lines; 80
// leaves 5, hence 3. The minimums keep the step at 11 or more, since the setters accept any value,
// even 0.
int SimplifyGraphic::numberOfTextLines() const {
    const float h = std::max(m_textHeight, kMinimumTextHeight);
    const float g = std::max(m_gapSize, kMinimumGapSize);
    const float height = float(boundingBox().height());
    if (!(height > 0))
        return 0;
    int lines = int(std::floor(height / (h + g)));
    if (std::fmod(height, h + g) >= h)
        ++lines;
    return lines;
}

// How much a line is shortened. VariableText keeps its first and last line full and cycles 25%,
// 15%, 0 between them: at width 200 six lines lose 0, 50, 30, 0, 50, 0. The cycle lives in
// m_patternCounter, so lines must be asked for in order, once each, after a reset.
int SimplifyGraphic::widthAdjustmentForTextPattern(int line, int lines) {
    const double width = boundingBox().width();
    switch (m_type) {
    case JustifiedText:
        return line == lines - 1 ? int(width * 0.25) : 0;
    case VariableText:
        if (line == 0 || line == lines - 1)
            return 0;
        switch (m_patternCounter) {
        case 0:
            m_patternCounter = 1;
            return int(width * 0.25);
        case 1:
            m_patternCounter = 2;
            return int(width * 0.15);
        default:
            m_patternCounter = 0;
            return 0;
        }
    default:
        return 0;
    }
}

// Lays the lines out from the largest y downwards: a box at y 0, 90 high, with height 15 and gap
// 10 has lines at 75, 50, 25 and 0. The counter is reset first so that each layout of the same box
// comes out the same. Height and gap must be limited exactly as in numberOfTextLines, or the count
// would not fit the positions.
QList<QRectF> SimplifyGraphic::textLineRects() {
    const float h = std::max(m_textHeight, kMinimumTextHeight);
    const float g = std::max(m_gapSize, kMinimumGapSize);
    m_patternCounter = 0;
    const int lines = numberOfTextLines();
    const QRectF box = boundingBox();
    QList<QRectF> rects;
    for (int i = 0; i < lines; ++i) {
        const int a = widthAdjustmentForTextPattern(i, lines);
        // Alignment 0 leaves the missing width on the right, 2 splits it, and any other value puts
        // it on the left. A line shortened by 50 is moved by 0, 25 or 50.
        const double offset = m_alignment == 0 ? 0 : m_alignment == 2 ? double(a / 2) : double(a);
        const float step = float(i) * (h + g);
        rects.append(
            QRectF(box.x() + offset, box.y() + box.height() - h - step, box.width() - a, h));
    }
    return rects;
}

Platform::BezierPath SimplifyGraphic::rectForShapeText() {
    Platform::BezierPath path;
    for (const QRectF& r : textLineRects())
        path.appendRect(r);
    return path;
}

void SimplifyGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    StampImageGraphic::encodeWithCoder(coder);
    coder.encodeInt(m_group, kGroupKey);
    coder.encodeInt(m_type, kTypeKey);
    coder.encodeObject(QVariant::fromValue(m_privateFillColor), kFillKey);
    coder.encodeObject(QVariant::fromValue(m_backgroundTextColor), kBackgroundKey);
    coder.encodePoint(controlPoint(), kControlPointKey);
    coder.encodeFloat(m_textHeight, kTextHeightKey);
    coder.encodeFloat(m_gapSize, kGapKey);
    coder.encodeObject(QVariant::fromValue(quint64(m_alignment)), kAlignmentKey);
    coder.encodeBool(m_isAutoSimplify, kAutoKey);
    coder.encodeBool(m_hasManualEdits, kEditsKey);
    const QVariantMap data = documentToolData();
    // Null is written only when there is neither document data nor a snapshot. An empty snapshot
    // is stored as an empty map, because documentColorForGroup treats the two differently.
    coder.encodeObject(data.isEmpty() && !m_toolData ? QVariant() : QVariant(data), kToolDataKey);
}

// Every field is decoded before the failure check, so a damaged archive returns false with none of
// this class's own fields applied. The values are then applied in an order that matters: tool data
// and fill first, since resolving the group reads both.
bool SimplifyGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    setDefaults();
    if (!StampImageGraphic::initWithCoder(coder))
        return false;
    const QVariant toolData = coder.decodeObject(kToolDataKey);
    const qint64 group = coder.decodeInt64(kGroupKey);
    const qint64 type = coder.decodeInt64(kTypeKey);
    const auto fill = colorValue(coder.decodeObject(kFillKey));
    const auto background = colorValue(coder.decodeObject(kBackgroundKey));
    const QVariant alignment = coder.decodeObject(kAlignmentKey);
    const float height = coder.decodeFloat(kTextHeightKey);
    const float gap = coder.decodeFloat(kGapKey);
    const QPointF control = coder.decodePoint(kControlPointKey);
    const bool isAuto = coder.decodeBool(kAutoKey);
    const bool edits = coder.decodeBool(kEditsKey);
    if (coder.hasFailed())
        return false;
    if (toolData.metaType() == QMetaType::fromType<QVariantMap>())
        m_toolData = toolData.toMap();
    m_type = isValidType(type) ? type : Image;
    if (fill)
        m_privateFillColor = *fill;
    // Tested as a 64-bit number before narrowing. An unusable group goes through the setter, which
    // picks the palette colour nearest to the fill restored just above.
    if (group >= 0 && group <= kUngrouped)
        m_group = qint32(group);
    else
        setColorPaletteGroup(-1);
    if (m_group != kUngrouped)
        updateImageUsingColorPaletteGroup();
    if (background)
        m_backgroundTextColor = *background;
    bool numeric = false;
    const quint64 align = alignment.toULongLong(&numeric);
    // A string of digits would convert as well, so strings are refused explicitly; the alignment
    // then keeps its default of 0.
    if (numeric && alignment.isValid() && alignment.metaType() != QMetaType::fromType<QString>())
        m_alignment = align;
    // Written so that a NaN, for which the comparison is false, also ends up as the minimum.
    m_textHeight = height > kMinimumTextHeight ? height : kMinimumTextHeight;
    m_gapSize = gap > kMinimumGapSize ? gap : kMinimumGapSize;
    setControlPoint(control);
    m_isAutoSimplify = isAuto;
    m_hasManualEdits = edits;
    m_finalized = true;
    return true;
}

void SimplifyGraphic::registerArchiveClass() {
    // The list runs from the class itself up through its bases to the root name, so it has to
    // follow any change in the inheritance.
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<SimplifyGraphic>(
        QStringLiteral("SimplifyGraphic"),
        {QStringLiteral("SimplifyGraphic"), QStringLiteral("StampImageGraphic"),
         QStringLiteral("ImageGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

// Supplies the blank object that copyValuesInto fills in; both casts to SimplifyGraphic in the
// copying code depend on this type.
std::shared_ptr<ShapeGraphic> SimplifyGraphic::makeInstance() const {
    return std::make_shared<SimplifyGraphic>();
}

// The kind is set before the control point, which the kind setter may reset. The Auto Simplify,
// manual-edit and finalized flags are not copied, nor are the observers, so a plain copy starts as
// an ordinary object that nobody watches.
void SimplifyGraphic::copyValuesInto(ShapeGraphic& copy) const {
    StampImageGraphic::copyValuesInto(copy);
    auto& s = static_cast<SimplifyGraphic&>(copy);
    s.m_group = m_group;
    s.setSimplifyGraphicType(m_type);
    s.m_privateFillColor = m_privateFillColor;
    s.m_backgroundTextColor = m_backgroundTextColor;
    s.setControlPoint(controlPoint());
    s.m_textHeight = m_textHeight;
    s.m_alignment = m_alignment;
    s.m_gapSize = m_gapSize;
    s.m_toolData = m_toolData;
    s.m_imageColor = m_imageColor;
    s.m_recoloredImage = m_recoloredImage;
    s.m_tool = m_tool;
    s.m_toolSet = m_toolSet;
}
