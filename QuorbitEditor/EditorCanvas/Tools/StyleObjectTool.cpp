/*
 * Keeps one style object per drawing tool and copies it onto each new object. The constructor
 * reads the style from the defaults through readStoredStyle, which refuses an archive of the wrong
 * shape. While nothing is stored, reads fall back to classDefault, and the first change copies
 * that default into m_storedSettings before altering it. A new object passes through
 * createShapeGraphicAtPoint, startModifyingGraphic, endModifyingGraphic and finalize, where a drag
 * that is too short rejects it.
 */
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <cmath>

namespace {

QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

// Guards stored coordinates: a NaN or infinite one would spread into each size computed from it.
bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// The base class is initialised before m_description, so its arguments are read before the
// description is moved away.
StyleObjectTool::StyleObjectTool(Description description)
    : BaseTool(description.toolType, description.nonLocalizedName, localized(description.shortName),
               localized(description.fullName)),
      m_description(std::move(description)) {
    // Needs m_description in place, as the key, class and least point count come from it. Called
    // from a constructor, it runs this class's loadSettings and not a subclass's override.
    loadSettings();
    setEditorImageView(nullptr);
}

// Translated at each call, while the short and full names were translated once at construction.
QString StyleObjectTool::tooltip() const {
    return localized(m_description.tooltip);
}

QImage StyleObjectTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(m_description.toolImage, size);
}

CanvasCursor StyleObjectTool::cursor() const {
    return ToolCursors::namedCursor(m_description.cursorImage, m_description.cursorHotSpot);
}

// Keeps the caller's pointer and makes no copy, so later changes to that object change the tool's
// style too. Null brings back the class default for reading.
void StyleObjectTool::setStoredObject(const std::shared_ptr<ShapeGraphic>& object) {
    m_storedSettings = object;
    saveSettings();
}

// Looked up on first use and then kept, so a new theme shows only after selectDefaultToolGraphic.
// It may still be null if makeGraphic returns null, which is why callers test it.
const std::shared_ptr<ShapeGraphic>& StyleObjectTool::classDefault() const {
    if (!m_classDefault)
        m_classDefault = themeDefault();
    if (!m_classDefault)
        m_classDefault = m_description.makeGraphic(QPointF());
    return m_classDefault;
}

std::shared_ptr<ShapeGraphic> StyleObjectTool::themeDefault() const {
    // The current theme's first quick style of the tool's class is the tool's first style.
    const auto* themes = ToolThemeManager::current();
    const auto themed =
        themes ? themes->firstGraphicForGalleryType(m_description.graphicClass) : nullptr;
    // A copy, so that the tool's default and the theme's own graphic stay separate objects.
    return themed ? themed->copy() : nullptr;
}

// Reading never creates a stored style; only setSetting and takeStyleFromObject do.
QVariant StyleObjectTool::settingForKey(const QString& key) const {
    Platform::Error error;
    const auto& style = m_storedSettings ? m_storedSettings : classDefault();
    return style ? style->valueForKey(key, &error) : QVariant();
}

void StyleObjectTool::setSetting(const QVariant& value, const QString& key) {
    // The first change of a tool without a stored style starts from the class's own style.
    if (!m_storedSettings)
        m_storedSettings = classDefault() ? classDefault()->copy() : nullptr;
    if (!m_storedSettings)
        return;
    Platform::Error error;
    // A refused value skips the save. The style copied above then stays in memory only, until a
    // later save.
    if (!m_storedSettings->setValue(value, key, &error))
        return;
    saveSettings();
}

// Replaces only the cached default. A stored style still wins in currentStyle.
void StyleObjectTool::selectDefaultToolGraphic() {
    m_classDefault = themeDefault();
    if (!m_classDefault)
        m_classDefault = m_description.makeGraphic(QPointF());
}

// Changes the style in memory and does not save it; writing it to the defaults is left to the
// caller.
void StyleObjectTool::takeStyleFromObject(const ShapeGraphic& object) {
    if (!m_storedSettings)
        m_storedSettings = classDefault() ? classDefault()->copy() : nullptr;
    // The object may be the stored style itself, in which case there is nothing to copy.
    if (m_storedSettings && m_storedSettings.get() != &object)
        m_storedSettings->copyToolModifyableKeysFrom(object);
}

// Asks a throwaway object of the tool's kind which keys it lets a tool change, so the answer does
// not depend on the stored style.
QSet<QString> StyleObjectTool::observableKeyPaths() const {
    const auto probe = m_description.makeGraphic(QPointF());
    return probe ? probe->setOfToolModifyableKeys() : QSet<QString>();
}

void StyleObjectTool::loadSettings() {
    m_storedSettings = readStoredStyle(m_description.settingsKey, m_description.graphicClass,
                                       m_description.storedStyleLeastPoints);
}

std::shared_ptr<ShapeGraphic>
StyleObjectTool::readStoredStyle(const QString& key, const QString& graphicClass, int leastPoints) {
    const QVariant value = Platform::UserDefaults::standardUserDefaults().objectForKey(key);
    // No entry is the normal state before a first save, so it is not logged, unlike the refusals
    // below.
    if (!value.isValid())
        return nullptr;
    if (value.metaType() != QMetaType::fromType<QByteArray>()) {
        Platform::log(
            QStringLiteral("The tool style under %@ is not an archive; the class default is used"),
            key);
        return nullptr;
    }
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    // The style's class and the style parts it archives inside itself; no other object class.
    options.allowedClasses << graphicClass << QStringLiteral("CalloutBodyStyle")
                           << QStringLiteral("CalloutTailStyle");
    Platform::Error error;
    const auto style = Platform::KeyedUnarchiver::unarchivedObjectAs<ShapeGraphic>(
        value.toByteArray(), options, &error);
    const auto refuse = [&](const QString& why) -> std::shared_ptr<ShapeGraphic> {
        Platform::log(
            QStringLiteral("The tool style under %@ is refused (%@); the class default is used"),
            key, why);
        return nullptr;
    };
    if (!style)
        return refuse(error.description());
    // The unarchiver is asked only for a ShapeGraphic. Comparing names also turns away related
    // shape classes the tool does not make.
    if (style->className() != graphicClass)
        return refuse(QStringLiteral("another class"));
    const QList<QPointF> points = style->points();
    // Checked before the points are used elsewhere by index. With a least count of 0 an empty list
    // passes.
    if (points.size() < leastPoints)
        return refuse(QStringLiteral("fewer than %1 points").arg(leastPoints));
    for (const QPointF& p : points)
        if (!finite(p))
            return refuse(QStringLiteral("a point that is not a finite number"));
    if (!std::isfinite(style->rotation()) || !std::isfinite(style->strokeWidth()) ||
        !std::isfinite(style->opacity()) || !finite(style->controlPoint()))
        return refuse(QStringLiteral("a number that is not finite"));
    return style;
}

// The graphic is made first and the style laid over it, so it keeps the position from makeGraphic
// and takes only the tool's own keys.
std::shared_ptr<ShapeGraphic> StyleObjectTool::createShapeGraphicAtPoint(const QPointF& point) {
    auto object = m_description.makeGraphic(point);
    const auto& style = currentStyle();
    if (object && style)
        object->copyToolModifyableKeysFrom(*style);
    // Theme usage is counted at creation, whereas countUseOnce waits until finalize accepts the
    // object.
    if (object)
        if (auto* themes = ToolThemeManager::current())
            themes->trackUsageForToolType(object->toolType());
    return object;
}

// The flag set here is cleared by endModifyingGraphic, so the two calls must come in pairs.
void StyleObjectTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    BaseTool::startModifyingGraphic(object);
    if (object)
        object->setIsBeingMovedOrResized(true);
}

void StyleObjectTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                          const CanvasInputEvent* event) {
    BaseTool::endModifyingGraphic(object, event);
    if (object)
        object->setIsBeingMovedOrResized(false);
}

// Measured per axis and not as a distance. With a threshold of 2, a drag from (10, 10) to (11, 12)
// passes through its vertical 2, and one to (11, 11) fails. An object with fewer than two points
// fails.
bool StyleObjectTool::passesDragTest(const ShapeGraphic& object) const {
    const QList<QPointF> points = object.points();
    if (points.size() < 2)
        return false;
    const int threshold = pixelThreshold();
    return std::abs(points[0].x() - points[1].x()) >= threshold ||
           std::abs(points[0].y() - points[1].y()) >= threshold;
}

bool StyleObjectTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    if (!object || !passesDragTest(*object))
        return false;
    countUseOnce();
    return true;
}
