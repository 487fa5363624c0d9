/*
 * Resolves a tool's working surroundings on demand and supplies the default behaviour that
 * concrete tools override. The document and the tool controller are both reached through the
 * canvas controller, so a tool without one gets null for each and its callers have to allow for
 * that. Style work goes through the virtual stored object: taking a style from a shape, archiving
 * it to the user defaults and drawing a preview do nothing useful until a subclass returns an
 * object there. The creation and finalizing hooks here make nothing and accept nothing.
 */
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/PoofAnimation.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/EditorContext.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Utilities/EventAdditions.h"

#include <QPainter>
#include <QSet>

BaseTool::BaseTool(qint64 toolType, QString nonLocalizedName, QString shortName, QString fullName)
    : m_toolType(toolType), m_nonLocalizedName(std::move(nonLocalizedName)),
      m_shortName(std::move(shortName)), m_fullName(std::move(fullName)) {}

BaseTool::~BaseTool() = default;

std::shared_ptr<ImageController> BaseTool::imageController() const {
    // The tool holds the controller weakly, so it does not keep a closed canvas alive. The lock is
    // taken anew on each call, and the result can change between calls.
    if (auto controller = m_imageController.lock())
        return controller;
    return EditorContext::current().currentImageController();
}

std::shared_ptr<ImageDocument> BaseTool::document() const {
    const auto controller = imageController();
    return controller ? controller->document() : nullptr;
}

ToolController* BaseTool::toolController() const {
    const auto controller = imageController();
    // The cast gives null when the canvas controller works with another implementation of the tool
    // controller protocol.
    return controller ? dynamic_cast<ToolController*>(&controller->toolController()) : nullptr;
}

void BaseTool::setShowLowToleranceWarning(bool show) {
    // An unchanged value returns early, so observers are not notified for nothing.
    if (show == m_showLowToleranceWarning)
        return;
    ToolController* tools = toolController();
    if (!tools) {
        m_showLowToleranceWarning = show;
        return;
    }
    // The assignment runs inside the callback so that the controller can announce the change
    // around it. Setting the member beforehand would hide the old value from observers.
    tools->changeValueForKey(QStringLiteral("showLowToleranceWarning"),
                             [&] { m_showLowToleranceWarning = show; });
}

QSet<QString> BaseTool::setOfToolCapabilityKeys() const {
    return {QStringLiteral("allowsFill"), QStringLiteral("canAddGalleryItem"),
            QStringLiteral("allowsNoneColor"), QStringLiteral("allowsShape"),
            QStringLiteral("allowsOutline")};
}

QVariant BaseTool::capabilityValue(const QString& key) const {
    if (key == QLatin1String("allowsFill"))
        return allowsFill();
    if (key == QLatin1String("allowsShape"))
        return allowsShape();
    if (key == QLatin1String("allowsOutline"))
        return allowsOutline();
    if (key == QLatin1String("allowsNoneColor"))
        return allowsNoneColor();
    if (key == QLatin1String("canAddGalleryItem"))
        return canAddGalleryItem();
    // Keys that are not flags fall through to the virtual settings lookup, where a subclass can
    // answer its own keys. In the base class a key that was never set gives an invalid QVariant.
    return settingForKey(key);
}

void BaseTool::takeStyleFromObject(const ShapeGraphic& object) {
    // The stored object may itself be the source, in which case there is nothing to copy.
    if (const auto stored = storedObject(); stored && stored.get() != &object)
        stored->copyToolModifyableKeysFrom(object);
}

void BaseTool::loadSettings() {}

void BaseTool::saveSettings() {
    const QString key = preferencesKey();
    const auto object = storedObject();
    // A tool without a preferences key or a stored object has nothing to persist; both are missing
    // by default.
    if (key.isEmpty() || !object)
        return;
    Platform::Error error;
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(object), &error);
    // An empty archive counts as failure. Returning here leaves the previously saved style in the
    // defaults instead of overwriting it with nothing.
    if (data.isEmpty()) {
        Platform::log(QStringLiteral("The style of the tool %@ could not be stored: %@"),
                      m_nonLocalizedName, error.description());
        return;
    }
    Platform::UserDefaults::standardUserDefaults().setObject(data, key);
}

Platform::ObjectRef BaseTool::createGraphicAtPoint(const QPointF& point) {
    // Subclasses override the shape version, since this one is final; the shape pointer converts
    // to the general object reference.
    return createShapeGraphicAtPoint(point);
}

std::shared_ptr<ShapeGraphic> BaseTool::createShapeGraphicAtPoint(const QPointF& point) {
    (void)point;
    return nullptr;
}

bool BaseTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)object;
    (void)mustDrag;
    return false;
}

void BaseTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    (void)object;
}

bool BaseTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                             const CanvasInputEvent& event) {
    // The mover is a pointer to a member function, called on the object itself. Without an object
    // or a mover nothing moves, yet the result is still true.
    if (object && mover)
        ((*object).*mover)(newPoint, event.modifierFlags);
    return true;
}

void BaseTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                   const CanvasInputEvent* event) {
    (void)object;
    (void)event;
    // The canvas shows the tool's cursor again once the pointer moves; nothing to set here.
}

QList<BaseTool::ContextMenuEntry>
BaseTool::contextMenuItemsForGraphic(const Platform::ObjectRef& object, const QPointF& point,
                                     float tolerance) {
    (void)object;
    (void)point;
    (void)tolerance;
    return {};
}

QString BaseTool::helpRedirectTarget() const {
    Platform::log(QStringLiteral("HELP REDIRECT CALLED IN BASE CLASS, NEED TO IMPLEMENT IN CHILD"));
    return {};
}

QImage BaseTool::toolImageWithSize(const QSizeF& size) const {
    (void)size;
    return {};
}

QImage BaseTool::imageOfStoredObjectWithSize(const QSizeF& size) const {
    const auto object = storedObject();
    if (!object || size.width() < 1 || size.height() < 1)
        return {};
    // The pixel size is rounded while the drawing rectangle keeps its fractions: 24.6 by 10.4
    // gives an image of 25 by 10 pixels. Sizes below 1 were turned away above with a null image.
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialized pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the scope and then the context before the image is returned.
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        object->drawForGalleryInRect(QRectF(QPointF(), size));
    }
    return image;
}

CanvasCursor BaseTool::cursor() const {
    return m_cursorBuilder ? m_cursorBuilder->createCursor() : CanvasCursor::cross();
}

CanvasCursor BaseTool::hoverCursor() {
    return ToolCursors::namedCursor(QStringLiteral("MoveCursor"), {12, 13});
}

void BaseTool::countUseOnce() const {
    // The set is shared by all tools and keyed by name, so two instances with the same name count
    // once between them.
    static QSet<QString> counted;
    if (counted.contains(m_nonLocalizedName))
        return;
    counted.insert(m_nonLocalizedName);
    DataCollector::sharedDataCollector().incrementKey(m_nonLocalizedName, QStringLiteral("Tools"));
}

void BaseTool::poofWithPoint(const QPointF& canvasPoint) const {
    // The cast also yields null for a missing view, so one test covers both cases.
    auto* view = dynamic_cast<EditorImageView*>(editorImageView());
    if (!view || !view->isVisible())
        return;
    // The point passes from canvas view to widget to screen coordinates, because the animation is
    // placed on the screen.
    const QPointF at = view->widgetPointForViewPoint(canvasPoint);
    Platform::PoofAnimation::show(view->mapToGlobal(at.toPoint()));
}
