/*
 * Gives the Simplify tests a canvas fixture with the tool's editing access open, two ways to build
 * palette data and four distinct colours. SetUp opens the access once the base canvas exists, and
 * TearDown closes it before the base is taken down. setPalette and toolDataWith build the same map
 * with keys counted from 1, the first for the fixture's document and the second for the caller.
 */
#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/tests/ToolTestSupport.h"

#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"

using Platform::Color;

// A document on a canvas whose Simplify panel is open, so the palette can be written.
class SimplifyCanvas : public ToolCanvas {
protected:
    void SetUp() override {
        ToolCanvas::SetUp();
        // value() gives null past the end of the list, and the cast gives null for another tool,
        // so the check below catches both.
        tool = dynamic_cast<SimplifyTool*>(ToolController::listOfTools().value(19).get());
        ASSERT_TRUE(tool);
        ASSERT_EQ(SimplifyTool::instance(), tool);
        tool->willEditPropertiesUsingImageController(canvas);
    }
    void TearDown() override {
        tool->didEditProperties();
        ToolCanvas::TearDown();
    }
    // Replaces the whole Simplify map, so an opacity or Show Original setting stored there is lost
    // as well.
    void setPalette(const QList<Color>& colors) {
        QVariantMap simplify;
        for (int i = 0; i < colors.size(); ++i)
            simplify.insert(QStringLiteral("paletteColor%1").arg(i + 1),
                            QVariant::fromValue(colors.at(i)));
        document->docData()->toolData().insert(QStringLiteral("Simplify"), simplify);
    }
    static QVariantMap toolDataWith(const QList<Color>& colors) {
        QVariantMap simplify;
        for (int i = 0; i < colors.size(); ++i)
            simplify.insert(QStringLiteral("paletteColor%1").arg(i + 1),
                            QVariant::fromValue(colors.at(i)));
        return {{QStringLiteral("Simplify"), simplify}};
    }

    SimplifyTool* tool = nullptr;
};

inline const Color kRed = Color::rgb(0.8, 0.1, 0.1);
inline const Color kGreen = Color::rgb(0.1, 0.7, 0.2);
inline const Color kBlue = Color::rgb(0.1, 0.2, 0.9);
inline const Color kYellow = Color::rgb(0.9, 0.85, 0.1);
