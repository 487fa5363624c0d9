#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Draws a text object's text upright in its text rectangle: first the outline pass, each
// glyph's outline stroked at twice the outline width, then the glyphs filled on top, so
// that half of the outline shows outside the letters. Text being edited in place is drawn
// only when rendering for output (the editor shows it meanwhile).
class TextGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
};
