#pragma once

#include <functional>

// The editor's font manager: the font commands act only on one selected object that takes
// text changes, so they are enabled only then. The tool controller reports the selection.
class VistrelFontManager {
public:
    // Whether the shown canvas would take a text change now.
    using TextModificationsAllowed = std::function<bool()>;

    explicit VistrelFontManager(TextModificationsAllowed textModificationsAllowed);

    // The one the font commands ask; installed once per launch, none before.
    static VistrelFontManager* sharedFontManager();
    static void install(VistrelFontManager* manager);

    bool singleGraphicSelected() const { return m_singleGraphicSelected; }
    void setSingleGraphicSelected(bool single) { m_singleGraphicSelected = single; }

    // Whether a font command is enabled.
    bool validateUserInterfaceItem() const;

private:
    TextModificationsAllowed m_textModificationsAllowed;
    bool m_singleGraphicSelected = false;
};
