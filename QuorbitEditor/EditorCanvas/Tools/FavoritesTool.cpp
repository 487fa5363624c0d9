/*
 * Lets the user draw with a chosen favourite by standing in for the tool that its object belongs
 * to. The selected gallery item leads to a private copy of its object, the copy's tool type leads
 * to the owning tool, and questions about abilities and the cursor go there. Creating an object
 * passes the style on to that tool first, while finishing goes by the finished object's own type.
 */
#include "QuorbitEditor/EditorCanvas/Tools/FavoritesTool.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Themes/FavoriteStyles.h"

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

} // namespace

FavoritesTool::FavoritesTool()
    : BaseTool(ShapeGraphic::ToolFavorites, QStringLiteral("Favorites"), localized("Favorites"),
               localized("Favorites Tool")) {
    m_shouldSetValueOnToolWithSelections = true;
    m_showsPropertiesFromOtherTools = true;
    m_canAddGalleryItem = true;
}

QString FavoritesTool::tooltip() const {
    return localized("Save useful Quick Styles from different tools in one location.");
}

QImage FavoritesTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(QStringLiteral("editor-favoritesTool"), size);
}

// Caches the copy so that changes made through setSetting survive from one call to the next. The
// cached copy stays while the chosen favourite has the same tool type; a different type replaces
// it, and no favourite drops it and gives null. The member is mutable because const getters
// refresh it here.
std::shared_ptr<ShapeGraphic> FavoritesTool::storedObject() const {
    const GalleryItemRef chosen = FavoriteStylesManager::shared().selectedItem();
    const auto favourite = chosen ? chosen->docObject() : nullptr;
    if (m_storedSettings && favourite && m_storedSettings->toolType() == favourite->toolType())
        return m_storedSettings;
    m_storedSettings = favourite ? favourite->copy() : nullptr;
    return m_storedSettings;
}

BaseTool* FavoritesTool::owningTool() const {
    const auto style = storedObject();
    if (!style)
        return nullptr;
    const auto& tools = ToolController::listOfTools();
    const auto it = tools.constFind(style->toolType());
    // Never returns this tool itself: the forwarding methods below would otherwise call themselves
    // without end.
    return it == tools.constEnd() || it->get() == this ? nullptr : it->get();
}

QVariant FavoritesTool::settingForKey(const QString& key) const {
    const auto style = storedObject();
    Platform::Error ignored;
    return style ? style->valueForKey(key, &ignored) : QVariant();
}

void FavoritesTool::setSetting(const QVariant& value, const QString& key) {
    // Only the private copy changes; nothing is saved.
    if (const auto style = storedObject()) {
        Platform::Error ignored;
        style->setValue(value, key, &ignored);
    }
}

QVariant FavoritesTool::capabilityValue(const QString& key) const {
    // Answered by this tool, so it doesn't depend on a favourite being chosen. The other keys go
    // to the owning tool, and are false without one.
    if (key == QLatin1String("canAddGalleryItem"))
        return canAddGalleryItem();
    const BaseTool* owner = owningTool();
    return owner ? owner->capabilityValue(key) : QVariant(false);
}

bool FavoritesTool::allowsShape() const {
    const BaseTool* owner = owningTool();
    return owner && owner->allowsShape();
}

bool FavoritesTool::allowsOutline() const {
    const BaseTool* owner = owningTool();
    return owner && owner->allowsOutline();
}

bool FavoritesTool::shouldDrawOnClick() const {
    const BaseTool* owner = owningTool();
    return owner && owner->shouldDrawOnClick();
}

bool FavoritesTool::resizeGraphicWhileCreating() const {
    const BaseTool* owner = owningTool();
    return owner && owner->resizeGraphicWhileCreating();
}

CanvasCursor FavoritesTool::cursor() const {
    const BaseTool* owner = owningTool();
    return owner ? owner->cursor() : BaseTool::cursor();
}

std::shared_ptr<ShapeGraphic> FavoritesTool::createShapeGraphicAtPoint(const QPointF& point) {
    BaseTool* owner = owningTool();
    const auto style = storedObject();
    if (!owner || !style)
        return nullptr;
    // The owning tool takes the favourite as its own style, then makes the object.
    owner->setStoredObject(style->copy());
    return owner->createShapeGraphicAtPoint(point);
}

bool FavoritesTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    DataCollector::sharedDataCollector().incrementKeyOnce(QStringLiteral("Favorites"),
                                                          QStringLiteral("Tools"));
    if (!object)
        return false;
    // Looks the tool up by the object's type and not through owningTool(), so the object reaches
    // the right tool even if another favourite has been chosen since it was created.
    const auto& tools = ToolController::listOfTools();
    const auto it = tools.constFind(object->toolType());
    return it != tools.constEnd() && it->get() != this && (*it)->finalize(object, mustDrag);
}
