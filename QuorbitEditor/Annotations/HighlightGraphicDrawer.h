#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Multiplies the highlighter's colour over the picture; white and black, which multiply
// would make invisible or opaque, are laid on normally at half strength.
class HighlightGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    // The colour multiplied over a checkerboard, four fifths of the cell.
    void drawForGalleryInRect(const QRectF& rect) override;
};
