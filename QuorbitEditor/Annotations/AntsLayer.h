#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVector>

#include <chrono>

// One animated property of an ants layer, as the animation system runs it: from `from` to
// `to` over `duration`, then back when it autoreverses, over and over when it repeats.
struct AntsAnimation {
    QString keyPath; // "lineDashPhase", "strokeAlpha" or "lineWidth"
    double from = 0;
    double to = 0;
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds start{0};
    bool repeats = false;
    bool autoreverses = false;
    QString name; // its "animationName" value
    // The value at `now`; the model value once a one-shot animation has ended.
    double valueAt(std::chrono::milliseconds now, double modelValue) const;
    std::chrono::milliseconds totalDuration() const {
        return autoreverses ? 2 * duration : duration;
    }
};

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

// The layer the ants are placed in: its frame and sublayers in order, front last.
struct AntsViewLayer {
    QRectF frame;
    QList<AntsLayer*> sublayers;
};
