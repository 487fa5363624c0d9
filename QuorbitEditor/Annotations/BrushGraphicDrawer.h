#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Strokes pen strokes; eraser strokes clear the pixels under them.
class BrushGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawSpecialKnobsInRect(const QRectF&) override {}
    static void registerDrawerFactory();
};
