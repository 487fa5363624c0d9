#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/AntsAnimation.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QVector>

// A stroked outline in the ants' view layer, or the plain layer of static ants. Paths are
// in the view layer's coordinates (canvas points, y-up).
struct AntsLayer {
    QString name;
    Platform::BezierPath path;
    Platform::Color strokeColor = Platform::Color::white(0);
    double lineWidth = 1;
    QVector<qreal> lineDashPattern;
    double lineDashPhase = 0;
    QRectF frame;
    bool needsDisplay = false;
    // Animations under their keys ("linePhase", "lineWidth").
    QHash<QString, AntsAnimation> animations;
};
