#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Clears the part of the drawing bounds outside the crop object's path.
class CropGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
};
