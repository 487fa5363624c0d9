/*
 * Installs two callbacks, one refreshing the current tools after a theme reload and one giving
 * colour wells the theme's colours; the controller and the theme colours are looked up at each
 * call.
 */
#include "QuorbitEditor/EditorCanvas/Tools/ToolThemeHookup.h"

#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

namespace ToolThemeHookup {

void install() {
    if (auto* themes = ToolThemeManager::current())
        themes->setReloadHandler([] {
            if (const auto tools = ToolController::currentToolController()) {
                // Defaults go first, so the properties are re-read from refreshed tools.
                tools->refreshToolDefaults();
                tools->refreshProperties();
            }
        });
    ThemedColorWell::setThemeColorsProvider([]() -> std::optional<QList<QColor>> {
        const auto* manager = ToolThemeManager::current();
        const auto colours = manager ? manager->currentThemeColors() : std::nullopt;
        // No manager and no colours both answer nullopt, not an empty list.
        if (!colours)
            return std::nullopt;
        QList<QColor> result;
        for (const Platform::Color& colour : *colours)
            result.append(colour.toQColor());
        return result;
    });
}

} // namespace ToolThemeHookup
