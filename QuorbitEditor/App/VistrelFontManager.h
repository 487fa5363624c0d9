#pragma once

#include "Platform/Desktop/CommandRouter.h"
#include "QuorbitEditor/EditorCanvas/Tools/FontManagerProtocol.h"

#include <functional>

class EditorWindow;

// The editor's font manager: the font commands act only on one selected object that takes
// text changes, so they are enabled only then. The tool controller reports the selection and
// the font whose bold and italic traits the font menu marks.
class VistrelFontManager : public FontManagerProtocol {
public:
    // Whether the shown canvas would take a text change now.
    using TextModificationsAllowed = std::function<bool()>;

    explicit VistrelFontManager(TextModificationsAllowed textModificationsAllowed);

    // The one the font commands ask; installed once per launch, none before.
    static VistrelFontManager* sharedFontManager();
    static void install(VistrelFontManager* manager);

    bool singleGraphicSelected() const { return m_singleGraphicSelected; }
    void setSingleGraphicSelected(bool single) override { m_singleGraphicSelected = single; }
    const SelectedFont& selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const SelectedFont& font) override { m_selectedFont = font; }

    // Whether a font command is enabled.
    bool validateUserInterfaceItem() const;

    // The font menu's Bold and Italic: marked when the selected text has the trait; choosing
    // one takes the trait off the selection's font when marked, else puts it on.
    static const char* const kBoldAction;
    static const char* const kItalicAction;
    Platform::CommandRouter::Handler commands(EditorWindow& window);

    // The font of the same family with `bold` and `italic`, the name unchanged when the family
    // has no such typeface.
    static QString convertFont(const QString& fontName, bool bold, bool italic);

private:
    TextModificationsAllowed m_textModificationsAllowed;
    bool m_singleGraphicSelected = false;
    SelectedFont m_selectedFont;
};
