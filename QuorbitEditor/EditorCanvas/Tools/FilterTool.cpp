/*
 * Sets up the blur tool on top of StyleObjectTool, registers a default style for it, and relaxes
 * the drag test for the freeform style.
 */
#include "QuorbitEditor/EditorCanvas/Tools/FilterTool.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"

FilterTool::FilterTool()
    : StyleObjectTool(
          (registerDefaultStyle(),
           Description{ShapeGraphic::ToolBlur, QStringLiteral("Blur"), QStringLiteral("Blur"),
                       QStringLiteral("Blur Tool"), QStringLiteral("filterToolSettingsKey"),
                       QStringLiteral("FilterGraphic"), QStringLiteral("editor-blurTool"),
                       QStringLiteral("HELP_BLUR"),
                       QStringLiteral("Hide or mask sensitive information in an image."),
                       QStringLiteral("BlurCursor"), QPointF(9, 9), 2,
                       [](const QPointF& p) { return std::make_shared<FilterGraphic>(p); }})) {
    setClassName(QStringLiteral("FilterTool"));
    m_canAddGalleryItem = true;
}

void FilterTool::registerDefaultStyle() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // Must match the settings key in the constructor's Description.
    const QString key = QStringLiteral("filterToolSettingsKey");
    // A default that is already registered is kept, so repeated calls change nothing.
    if (defaults.registeredDefaults().contains(key))
        return;
    const auto style = std::make_shared<FilterGraphic>(QPointF());
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(style));
    if (!data.isEmpty())
        defaults.registerDefaults({{key, data}});
}

bool FilterTool::shouldDrawOnClick() const {
    const auto style = std::dynamic_pointer_cast<FilterGraphic>(storedObject());
    return style && style->blurStyle() == 3;
}

bool FilterTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    // With blur style 3 a non-null object is kept however small; with another style it must pass
    // the drag test. The style asked is the tool's stored one, not the object's.
    if (!object || (!shouldDrawOnClick() && !passesDragTest(*object)))
        return false;
    countUseOnce();
    return true;
}
