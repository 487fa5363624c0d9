#pragma once

#include "Platform/Graphics/Shadow.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// One cell of the shadow picker: its hit and fill area (y-up view coordinates), whether it is
// the chosen one, the shadow it stands for and where its check mark goes.
class ShadowPickerBezierPart {
public:
    QPainterPath path;
    bool isSelected = false;
    Platform::Shadow shadow;
    QRectF enabledImageRect;

    // Draws the cell on a painter whose coordinates are the view's y-up ones.
    void drawEnabled(QPainter& painter, bool enabled) const;

    static QImage enabledImage();
    static QColor enabledGradientColor();
    static QColor disabledGradientColor();
};
