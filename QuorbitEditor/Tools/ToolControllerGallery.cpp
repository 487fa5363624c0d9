// The tool controller as the quick-style gallery's data source: which styles it shows, what a
// new item is, and a clicked style applied to the selection and the active tool.
#include "QuorbitEditor/Tools/ToolController.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"
#include "QuorbitEditor/Tools/GalleryStandIns.h"

using Platform::ObjectRef;

FavoriteStylesManagerStandIn& FavoriteStylesManagerStandIn::shared() {
    static FavoriteStylesManagerStandIn manager;
    return manager;
}

void ToolController::setGalleryManager(GalleryManagerStandIn* manager) {
    m_galleryManager = manager;
    m_galleryPropertyChanged = manager ? std::function<void()>([manager] { manager->propertyChanged(); })
                                       : std::function<void()>();
}

QList<std::shared_ptr<ShapeGraphic>> ToolController::loadGallery() {
    auto* themes = ToolThemeManager::current();
    if (currentToolTypeIncludingSelection() == ShapeGraphic::ToolStamp || !themes || !themes->currentTheme())
        return {};
    QList<std::shared_ptr<ShapeGraphic>> styles;
    for (const GalleryItemRef& item : themes->currentTheme()->toolStyles())
        if (item && item->docObject())
            styles.append(item->docObject());
    return styles;
}

void ToolController::saveGallery(const QList<std::shared_ptr<ShapeGraphic>>& styles) {
    auto* themes = ToolThemeManager::current();
    if (currentToolTypeIncludingSelection() == ShapeGraphic::ToolStamp || !themes || !themes->currentTheme())
        return;
    Platform::UserDefaults::standardUserDefaults().setObject(QVariant(float(1.2)),
                                                             QString::fromLatin1(kGalleryItemVersionKey));
    // An object the theme holds keeps its item and the item's marks; a new one is the user's own.
    const ToolThemeRef& theme = themes->currentTheme();
    QList<GalleryItemRef> items;
    for (const auto& style : styles) {
        if (!style)
            continue;
        GalleryItemRef kept;
        for (const GalleryItemRef& item : theme->toolStyles())
            if (item && item->docObject() == style)
                kept = item;
        if (!kept) {
            kept = GalleryItem::galleryItemWithGraphic(style);
            kept->setIsUserCreated(true);
        }
        items.append(kept);
    }
    theme->setToolStyles(items);
    themes->saveCurrentTheme();
}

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
    return current ? current->copy() : nullptr;
}

std::shared_ptr<ShapeGraphic> ToolController::objectForMatchingToolWithObject(const ShapeGraphic& object) {
    const auto it = m_tools.constFind(object.toolType());
    return it == m_tools.constEnd() ? nullptr : (*it)->storedObject();
}

QString ToolController::predicate() {
    if (isOnFavoritesTool())
        return QStringLiteral("TRUEPREDICATE");
    return QStringLiteral("(graphic.toolType == %1) ").arg(currentToolTypeIncludingSelection());
}

void ToolController::syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>& style) {
    const auto canvas = imageController();
    if (!style || !canvas)
        return;
    willChangeValueForKeys(m_keyPaths);
    for (const ObjectRef& object : canvas->selectedObjects()) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        if (!shape || shape->className() != style->className())
            continue;
        if (shape->isBeingEdited())
            endEditingGraphic(shape);
        shape->copyToolModifyableKeysFrom(*style);
    }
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
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kToolStyleChangedNotification));
}
