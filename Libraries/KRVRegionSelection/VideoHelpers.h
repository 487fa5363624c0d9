#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The fixed sizes offered for a video recording area, and their labels.
class VideoHelpers {
public:
    static QList<QSizeF> dimensionsPresets();
    static QStringList dimensionsLabels();
    // "%d x %d" of the truncated size; the aspect suffix only for an exact preset.
    static QString dimensionLabelForSize(const QSizeF& size);
    // The labels of the presets no wider and no taller than the screen.
    static QStringList dimensionsLabelsForScreenSize(const QSizeF& screenSize);
};
