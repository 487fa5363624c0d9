// The tool controller as the quick-style gallery's data source: which styles it shows, what a
// new item is, and a clicked style applied to the selection and the active tool.
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

using Platform::ObjectRef;

// Setting a manager also replaces the change handler, including one given through
// `setGalleryPropertyChangedHandler`. The handler captures the plain pointer and nothing here
// extends the manager's life, so null must be passed before the manager is destroyed; that empties
// both the pointer and the handler.
void ToolController::setGalleryManager(GalleryManager* manager) {
    m_galleryManager = manager;
    m_galleryPropertyChanged =
        manager ? std::function<void()>([manager] { manager->propertyChanged(); })
                : std::function<void()>();
}

QList<GalleryItemRef> ToolController::loadGallery() {
    auto* themes = ToolThemeManager::current();
    if (currentToolTypeIncludingSelection() == ShapeGraphic::ToolStamp || !themes ||
        !themes->currentTheme())
        return {};
    return themes->currentTheme()->toolStyles();
}

// Refuses to save under the same conditions in which `loadGallery` answers an empty list. Without
// that match, the empty list shown under the Stamp tool could be written over the theme's real
// styles.
void ToolController::saveGallery(const QList<GalleryItemRef>& items) {
    auto* themes = ToolThemeManager::current();
    if (currentToolTypeIncludingSelection() == ShapeGraphic::ToolStamp || !themes ||
        !themes->currentTheme())
        return;
    // Stored as a float, which widens to about 1.20000005, so a reader comparing it with the
    // double 1.2 would find them unequal.
    Platform::UserDefaults::standardUserDefaults().setObject(
        QVariant(float(1.2)), QString::fromLatin1(kGalleryItemVersionKey));
    QList<GalleryItemRef> kept;
    // Null items and items without an object are dropped; the rest keep their order.
    for (const GalleryItemRef& item : items)
        if (item && item->docObject())
            kept.append(item);
    themes->currentTheme()->setToolStyles(kept);
    themes->saveCurrentTheme();
}

Platform::ObserverToken ToolController::observeGalleryKeys(std::function<void()> changed) {
    return observe(QStringLiteral("toolType"), Platform::KeyValueObservingNew,
                   [changed](const Platform::KeyValueChange& change) {
                       // Notices sent ahead of the change are dropped, so a gallery that reloads
                       // inside `changed` reads the new tool type and not the old one.
                       if (!change.isPrior)
                           changed();
                   });
}

std::optional<bool> ToolController::determineIfDocumentIsCurrentlyUndoing() {
    const auto canvas = imageController();
    Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
    // Redo counts as undoing too. Without a canvas or an undo manager the answer is false, not an
    // empty optional.
    return undo && (undo->isUndoing() || undo->isRedoing());
}

bool ToolController::allowsQuickStyleReset() const {
    // The cast is needed because `currentBaseTool` is not const. With no active tool the reset is
    // allowed.
    const BaseTool* tool = const_cast<ToolController*>(this)->currentBaseTool();
    return !tool || tool->allowsQuickStyleReset();
}

bool ToolController::currentToolCanBeFavorited() const {
    auto* self = const_cast<ToolController*>(this);
    BaseTool* tool = self->currentBaseTool();
    // Under the Move tool the question is about what is selected, so the selection's tool answers
    // in its place. With nothing selected that has a tool, the Move tool answers for itself.
    if (tool && tool->toolType() == ShapeGraphic::ToolMove)
        if (BaseTool* selected = self->baseToolForCurrentSelection())
            tool = selected;
    return !tool || tool->canBeFavorited();
}

QString ToolController::toolNameForObject(const ShapeGraphic& object) {
    const auto it = m_tools.constFind(object.toolType());
    return it == m_tools.constEnd() ? QString() : (*it)->fullName();
}

void ToolController::restoreDefaultGallery() {
    if (auto* themes = ToolThemeManager::current())
        themes->restoreDefaultStyles();
}

void ToolController::clearCanvasSelection() {
    if (const auto canvas = imageController())
        canvas->clearSelection();
}

// The selection's tool comes first, then the active tool, also when the selection's tool has no
// stored object. The result is the tool's own object and not a copy, so changing it changes the
// tool's settings.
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
    // Copied because `currentObject` hands out the tool's live object; a shared one would let
    // later setting changes alter the gallery item.
    return current ? current->copy() : nullptr;
}

std::shared_ptr<ShapeGraphic>
ToolController::objectForMatchingToolWithObject(const ShapeGraphic& object) {
    const auto it = m_tools.constFind(object.toolType());
    return it == m_tools.constEnd() ? nullptr : (*it)->storedObject();
}

QString ToolController::predicate() {
    if (isOnFavoritesTool())
        return QStringLiteral("TRUEPREDICATE");
    // The type is that of the selection where there is one to consider; type 5, for example, gives
    // "(graphic.toolType == 5) ".
    return QStringLiteral("(graphic.toolType == %1) ").arg(currentToolTypeIncludingSelection());
}

void ToolController::syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>& style) {
    const auto canvas = imageController();
    if (!style || !canvas)
        return;
    // Opened only after the early return above, since each call here must be matched by
    // `didChangeValueForKeys` with the same keys at the end.
    willChangeValueForKeys(m_keyPaths);
    for (const ObjectRef& object : canvas->selectedObjects()) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        // In a mixed selection only objects of exactly the style's class change; the others are
        // passed over, subclasses included if they report another class name.
        if (!shape || shape->className() != style->className())
            continue;
        // An open edit is closed first, so the style is not written to an object still being
        // edited.
        if (shape->isBeingEdited())
            endEditingGraphic(shape);
        shape->copyToolModifyableKeysFrom(*style);
    }
    if (BaseTool* active = currentBaseTool()) {
        const auto stored = active->storedObject();
        // A stored object of the same tool type is updated in place. Otherwise the tool gets a
        // copy, so its later changes do not reach the gallery's item.
        if (stored && stored->toolType() == style->toolType())
            stored->copyToolModifyableKeysFrom(*style);
        else
            active->setStoredObject(style->copy());
        active->saveSettings();
    }
    setCurrentShapeGraphic(style);
    didChangeValueForKeys(m_keyPaths);
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToolStyleChangedNotification));
}

namespace {

// The document records changes of the style keys; the palette group is not one of them, so
// its change registers its own inverse (which does the same, for redo).
void setPaletteGroupUndoably(const std::shared_ptr<SimplifyGraphic>& placed, qint32 group,
                             Platform::UndoManager* undo) {
    const qint32 old = placed->colorPaletteGroup();
    // An unchanged group returns before registering, so no undo step without effect is left
    // behind.
    if (old == group)
        return;
    placed->setValue(QVariant::fromValue(group), QStringLiteral("colorPaletteGroup"));
    placed->updateImageUsingColorPaletteGroup();
    // Going from group 1 to 3 registers a step holding 1. Undoing it calls this function with 1,
    // finds 3 as the old value and registers that for redo. Without an undo manager the change is
    // still made, but not recorded.
    if (undo)
        undo->registerStep(
            placed.get(),
            std::make_unique<Platform::ChangeValueStep>(
                placed, QStringLiteral("colorPaletteGroup"), QVariant::fromValue(old),
                [undo](const Platform::ObjectRef& object, const QString&, const QVariant& value) {
                    setPaletteGroupUndoably(std::static_pointer_cast<SimplifyGraphic>(object),
                                            value.value<qint32>(), undo);
                },
                Platform::ChangeValueStep::Hold::Weakly));
}

} // namespace

void ToolController::syncSimplifyPropertiesToGraphic(
    const std::shared_ptr<SimplifyGraphic>& picked) {
    willChangeValueForKeys(m_keyPaths);
    // Through the keys, so the document records each change for undo and the canvas draws it.
    static const QStringList keys = {QStringLiteral("simplifyGraphicType"),
                                     QStringLiteral("image"),
                                     QStringLiteral("identifier"),
                                     QStringLiteral("backgroundTextColor"),
                                     QStringLiteral("simplifyTextHeight"),
                                     QStringLiteral("simplifyGapSize"),
                                     QStringLiteral("horizontalTextAlignment"),
                                     QStringLiteral("controlPoint")};
    if (const auto canvas = imageController())
        for (const ObjectRef& selected : canvas->selectedObjects())
            if (const auto placed = std::dynamic_pointer_cast<SimplifyGraphic>(selected)) {
                for (const QString& key : keys)
                    if (const QVariant value = picked->valueForKey(key); value.isValid())
                        placed->setValue(value, key);
                setPaletteGroupUndoably(placed, picked->colorPaletteGroup(), canvas->undoManager());
                // Needed even after the call above, which returns before redrawing when the group
                // is the same, although the keys just copied may have changed.
                placed->updateImageUsingColorPaletteGroup();
                placed->setHasManualEdits(true);
            }
    // The Simplify tool takes the pick whichever tool is active, unlike a quick style, which goes
    // to the active tool.
    const auto found = m_tools.constFind(ShapeGraphic::ToolSimplify);
    if (found != m_tools.constEnd()) {
        BaseTool* tool = found->get();
        // The cast also fails when nothing is stored yet; the tool then starts from a copy of the
        // pick.
        if (const auto stored = std::dynamic_pointer_cast<SimplifyGraphic>(tool->storedObject()))
            stored->syncPropertiesWithGraphic(*picked);
        else
            tool->setStoredObject(picked->copyAs<SimplifyGraphic>());
        tool->saveSettings();
    }
    didChangeValueForKeys(m_keyPaths);
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToolStyleChangedNotification));
}

// The class of the picked object decides the route: a Simplify object goes to its own method, a
// stamp with an image is handled here, and anything else changes nothing and sends no
// notification.
void ToolController::syncStampPropertiesToGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    if (const auto picked = std::dynamic_pointer_cast<SimplifyGraphic>(object)) {
        syncSimplifyPropertiesToGraphic(picked);
        return;
    }
    const auto stamp = std::dynamic_pointer_cast<StampImageGraphic>(object);
    if (!stamp || !stamp->image())
        return;
    willChangeValueForKeys(m_keyPaths);
    if (const auto canvas = imageController())
        for (const ObjectRef& selected : canvas->selectedObjects())
            if (const auto placed = std::dynamic_pointer_cast<StampImageGraphic>(selected)) {
                // Through the keys, so the canvas hears of the change and draws it.
                placed->setValue(stamp->valueForKey(QStringLiteral("image")),
                                 QStringLiteral("image"));
                // The identifier travels with the image, so the two on a placed stamp keep
                // describing the same pick.
                placed->setValue(stamp->valueForKey(QStringLiteral("identifier")),
                                 QStringLiteral("identifier"));
            }
    const auto found = m_tools.constFind(ShapeGraphic::ToolStamp);
    if (found != m_tools.constEnd()) {
        BaseTool* tool = found->get();
        auto stored = std::dynamic_pointer_cast<StampImageGraphic>(tool->storedObject());
        if (stored) {
            stored->syncPropertiesWithGraphic(*stamp);
        } else {
            // `copy` answers the base type, hence the cast back before the tool stores it.
            stored = std::dynamic_pointer_cast<StampImageGraphic>(stamp->copy());
            tool->setStoredObject(stored);
        }
        tool->saveSettings();
    }
    // Closed after the tool has saved, so observers reading the keys now get the new values; the
    // notification follows last for the same reason.
    didChangeValueForKeys(m_keyPaths);
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToolStyleChangedNotification));
}
