#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QString>

class ToolTheme;

// Themes and chosen quick styles written for another installation (or the other edition) to
// import: the JSON text of the dictionary form, written where the user chose in a save panel.
class ToolThemeExporter {
public:
    ToolThemeExporter() = delete;

    static constexpr const char* kVistThemeExtention = "visttheme";

    // Asks where to save the theme ("Export Theme", proposing its name) and writes it there,
    // replacing a file of that name. Dismissing the panel writes and counts nothing. Answers the
    // file written; empty when nothing was.
    static QString exportTheme(const ToolTheme& theme);
    // The panel's words, as the user reads them.
    static QString exportPanelTitle();
    static QString exportPanelPrompt();
    static QString exportPanelMessage();
};
