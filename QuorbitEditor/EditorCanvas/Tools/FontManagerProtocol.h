#pragma once

#include <QString>

// What the tool controller tells the editor's font manager about the selection: whether one
// object is selected (the font commands act on one object only) and the font the font menu
// marks, whose bold and italic traits follow the selected text. The editor installs its font
// manager at launch; with none installed (the canvas on its own, in tests and benchmarks)
// nothing is told. Main thread.
class FontManagerProtocol {
public:
    struct SelectedFont {
        QString family;
        double pointSize = 0;
        bool bold = false;
        bool italic = false;
        bool multiple = false;
    };

    virtual ~FontManagerProtocol() = default;
    virtual void setSingleGraphicSelected(bool single) = 0;
    virtual void setSelectedFont(const SelectedFont& font) = 0;

    // The installed one, or none.
    static FontManagerProtocol* shared();
    static void install(FontManagerProtocol* manager);
};
