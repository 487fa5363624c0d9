/*
 * Backs the font menu's Bold and Italic commands with a cached selection state and a search
 * through Qt's font database. The setters record whether a single graphic is selected and its font
 * traits; validation and the menu marks read that record. A chosen command flips one trait, looks
 * for a matching typeface in the same family, and passes the new name to the tool controller.
 */
#include "QuorbitEditor/App/VistrelFontManager.h"

#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/Controls/FontPanel.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QFontDatabase>

#include <utility>

const char* const VistrelFontManager::kBoldAction = "addFontTrait:bold";
const char* const VistrelFontManager::kItalicAction = "addFontTrait:italic";

VistrelFontManager::VistrelFontManager(TextModificationsAllowed textModificationsAllowed)
    : m_textModificationsAllowed(std::move(textModificationsAllowed)) {}

VistrelFontManager* VistrelFontManager::sharedFontManager() {
    return dynamic_cast<VistrelFontManager*>(FontManagerProtocol::shared());
}

void VistrelFontManager::install(VistrelFontManager* manager) {
    FontManagerProtocol::install(manager);
}

bool VistrelFontManager::validateUserInterfaceItem() const {
    // The empty check comes first because calling an empty std::function throws; without a
    // callback the commands stay disabled.
    return m_singleGraphicSelected && m_textModificationsAllowed && m_textModificationsAllowed();
}

QString VistrelFontManager::convertFont(const QString& fontName, bool bold, bool italic) {
    const auto [family, typeface] = FontPanel::familyAndTypeface(fontName);
    if (!QFontDatabase::hasFamily(family))
        return fontName;
    // Of the family's typefaces with the traits, the one nearest the usual weight: a bold
    // regular face goes to "Bold", not to "Black".
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::bold(family, style) != bold ||
            QFontDatabase::italic(family, style) != italic)
            continue;
        // With bold wanted (700), styles weighing 700 and 900 are 0 and 200 away, so the first
        // wins. On a tie the style listed earlier stays.
        const int distance = std::abs(QFontDatabase::weight(family, style) - wanted);
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best.isEmpty() ? fontName : FontPanel::fontName(family, best);
}

// The handler captures this manager and the window by address, so both must outlive it.
Platform::CommandRouter::Handler VistrelFontManager::commands(EditorWindow& window) {
    const auto isTrait = [](const QString& action) {
        return action == QLatin1String(kBoldAction) || action == QLatin1String(kItalicAction);
    };
    // Looked up at each command, so it follows the canvas shown at that moment; null without a
    // canvas or with another kind of controller.
    const auto tools = [&window]() -> ToolController* {
        const auto canvas = window.imageController();
        return canvas ? dynamic_cast<ToolController*>(&canvas->toolController()) : nullptr;
    };
    const auto marked = [this](const QString& action) {
        return action == QLatin1String(kBoldAction) ? m_selectedFont.bold : m_selectedFont.italic;
    };
    return {
        QStringLiteral("font manager"), isTrait,
        [this, tools, marked](const QString& action) {
            ToolController* controller = tools();
            if (!controller || !validateUserInterfaceItem())
                return;
            const QString name = controller->getFontName();
            const QFont font = Platform::FontDescriptor(name, 12).toQFont();
            // Both traits start from the current font so the one not chosen survives: Bold on a
            // marked bold italic font asks for plain italic.
            bool bold = font.bold();
            bool italic = font.italic();
            (action == QLatin1String(kBoldAction) ? bold : italic) = !marked(action);
            const QString converted = convertFont(name, bold, italic);
            if (converted == name)
                return;
            controller->changeFont(converted, controller->getFontSize());
            // The marks come from the cached m_selectedFont, which this handler never sets itself,
            // hence the update from the selected objects.
            if (const auto canvas = controller->imageController())
                ToolController::updateFontManagerWithFontTraitsByEnumeratingOverSelectedObjects(
                    canvas->selectedObjects());
        },
        [this, marked](const QString& action) {
            return Platform::CommandRouter::State{validateUserInterfaceItem(), marked(action), {}};
        }};
}
