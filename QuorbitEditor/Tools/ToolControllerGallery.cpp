// The tool controller as the quick-style gallery's data source: which styles it shows, what a
// new item is, and a clicked style applied to the selection and the active tool.
#include "QuorbitEditor/Tools/ToolController.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineHeadStyle.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Tools/GalleryStandIns.h"

using Platform::ObjectRef;

// The theme is filled from the start, yet it stays optional and can be reset through
// currentTheme(), so its users test it before reading.
ToolThemeManagerStandIn::ToolThemeManagerStandIn() : m_currentTheme(defaultTheme()) {}

ToolThemeManagerStandIn& ToolThemeManagerStandIn::shared() {
    static ToolThemeManagerStandIn manager;
    return manager;
}

// Builds new style objects at each call. A style whose object the factory does not deliver in the
// expected form is left out, so the list may be shorter than three. The order matters to
// firstGraphicForGalleryType(), which takes the first match.
ToolThemeManagerStandIn::Theme ToolThemeManagerStandIn::defaultTheme() {
    Theme theme{QStringLiteral("Default"), {}};
    if (auto arrow = std::dynamic_pointer_cast<LineGraphic>(
            GraphicFactory::graphicForToolType(ShapeGraphic::ToolArrow, QPointF()))) {
        // The second head is drawn where the drag that makes the line ends.
        arrow->setSecondHeadStyle(LineHeadStyle::EquilateralArrow);
        theme.toolStyles << arrow;
    }
    if (auto shape = GraphicFactory::graphicForToolType(ShapeGraphic::ToolShape, QPointF())) {
        shape->setFillColor(Platform::Color::clear());
        theme.toolStyles << shape;
    }
    // Made with its tail: a new callout takes the style's tail count.
    theme.toolStyles << std::make_shared<CalloutGraphic>(QPointF(), true);
    return theme;
}

std::shared_ptr<ShapeGraphic> ToolThemeManagerStandIn::firstGraphicForGalleryType(const QString& className) const {
    if (!m_currentTheme)
        return nullptr;
    // Class names are compared exactly, so a style of a subclass with its own name does not match.
    // The result is the theme's own object, not a copy: changing it changes the quick style.
    for (const auto& style : m_currentTheme->toolStyles)
        if (style && style->className() == className)
            return style;
    return nullptr;
}

FavoriteStylesManagerStandIn& FavoriteStylesManagerStandIn::shared() {
    static FavoriteStylesManagerStandIn manager;
    return manager;
}

// The callback captures the raw pointer, so the manager must stay alive until this is called
// again. Passing null detaches it and leaves an empty function, which must be tested before it is
// called.
void ToolController::setGalleryManager(GalleryManagerStandIn* manager) {
    m_galleryManager = manager;
    m_galleryPropertyChanged = manager ? std::function<void()>([manager] { manager->propertyChanged(); })
                                       : std::function<void()>();
}

// The returned list is a copy, but its pointers are shared with the theme, so editing an item
// edits the quick style itself.
QList<std::shared_ptr<ShapeGraphic>> ToolController::loadGallery() {
    auto& theme = ToolThemeManagerStandIn::shared().currentTheme();
    if (currentToolTypeIncludingSelection() == ShapeGraphic::ToolStamp || !theme)
        return {};
    return theme->toolStyles;
}

void ToolController::saveGallery(const QList<std::shared_ptr<ShapeGraphic>>& styles) {
    auto& themes = ToolThemeManagerStandIn::shared();
    // The same condition as in loadGallery(). The gallery was given an empty list in these cases,
    // and saving that back while the stamp tool is active would wipe the theme's styles.
    if (currentToolTypeIncludingSelection() == ShapeGraphic::ToolStamp || !themes.currentTheme())
        return;
    Platform::UserDefaults::standardUserDefaults().setObject(QVariant(float(1.2)),
                                                             QString::fromLatin1(kGalleryItemVersionKey));
    themes.currentTheme()->toolStyles = styles;
    themes.saveCurrentTheme();
}

// The tool belonging to the canvas selection comes first; the active tool is asked only when that
// one is missing or stores no object. Null when neither has one.
std::shared_ptr<ShapeGraphic> ToolController::currentObject() {
    BaseTool* tool = baseToolForCurrentSelection();
    if (tool && tool->storedObject())
        return tool->storedObject();
    tool = currentBaseTool();
    return tool ? tool->storedObject() : nullptr;
}

std::shared_ptr<ShapeGraphic> ToolController::newItemForGallery() {
    if (!valueForKey(QStringLiteral("canAddGalleryItem")).toBool())
        return nullptr;
    const auto current = currentObject();
    // Copied so that the new gallery item does not change along with the tool's stored object
    // afterwards.
    return current ? current->copy() : nullptr;
}

std::shared_ptr<ShapeGraphic> ToolController::objectForMatchingToolWithObject(const ShapeGraphic& object) {
    // constFind() adds no entry for an unknown tool type, as operator[] on a non-const container
    // would.
    const auto it = m_tools.constFind(object.toolType());
    return it == m_tools.constEnd() ? nullptr : (*it)->storedObject();
}

QString ToolController::predicate() {
    if (isOnFavoritesTool())
        return QStringLiteral("TRUEPREDICATE");
    // For a tool type of 5 the text is "(graphic.toolType == 5) ". The favourites tool gets a
    // predicate that is true for every item instead.
    return QStringLiteral("(graphic.toolType == %1) ").arg(currentToolTypeIncludingSelection());
}

void ToolController::syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>& style) {
    const auto canvas = imageController();
    if (!style || !canvas)
        return;
    // Comes after the early return, so each announcement is paired with the
    // didChangeValueForKeys() below. An exit added in between would break that pairing.
    willChangeValueForKeys(m_keyPaths);
    for (const ObjectRef& object : canvas->selectedObjects()) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        // Only selected objects of exactly the style's class take it; in a mixed selection the
        // others stay as they are.
        if (!shape || shape->className() != style->className())
            continue;
        if (shape->isBeingEdited())
            endEditingGraphic(shape);
        shape->copyToolModifyableKeysFrom(*style);
    }
    // With a matching tool type the values go into the tool's existing object. Otherwise, or when
    // it has none, the tool gets a copy, so that later changes in the tool do not reach the
    // gallery's style.
    if (BaseTool* active = currentBaseTool()) {
        const auto stored = active->storedObject();
        if (stored && stored->toolType() == style->toolType())
            stored->copyToolModifyableKeysFrom(*style);
        else
            active->setStoredObject(style->copy());
        active->saveSettings();
    }
    setCurrentShapeGraphic(style);
    didChangeValueForKeys(m_keyPaths);
    // Posted last, so that observers find the objects, the tool and the current graphic already
    // updated.
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kToolStyleChangedNotification));
}
