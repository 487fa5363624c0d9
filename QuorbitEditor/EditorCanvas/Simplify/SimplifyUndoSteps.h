#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Model/UndoStep.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ImageController;
class ImageDocument;
class SimplifyGraphic;
class SimplifyTool;

// A colour of the Simplify palette in a document's tool data set, or cleared; undo writes the
// one before back into the document it was made in, whichever canvas is current then.
class PaletteColorStep : public Platform::UndoStep {
public:
    PaletteColorStep(SimplifyTool& tool, std::weak_ptr<ImageDocument> document, QString key,
                     std::optional<Platform::Color> color);
    void undo() override;

private:
    SimplifyTool& m_tool;
    std::weak_ptr<ImageDocument> m_document;
    QString m_key;
    std::optional<Platform::Color> m_color;
};

// The placeholders of an Auto Simplify run put at the bottom of the stacking order, or taken
// off; undo does the opposite through the tool, which tells its panel.
class AutoSimplifyStep : public Platform::UndoStep {
public:
    // `graphics`: for a removal, in the order that puts them back as they stacked; an addition
    // takes off whatever placeholders of a run the canvas has.
    AutoSimplifyStep(SimplifyTool& tool, std::weak_ptr<ImageController> canvas,
                     QList<std::shared_ptr<SimplifyGraphic>> graphics, bool added);
    void undo() override;

private:
    SimplifyTool& m_tool;
    std::weak_ptr<ImageController> m_canvas;
    QList<std::shared_ptr<SimplifyGraphic>> m_graphics;
    bool m_added;
};
