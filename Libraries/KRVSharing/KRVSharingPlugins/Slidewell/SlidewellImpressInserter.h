#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

// Puts a picture on a slide of LibreOffice Impress through the install tree's runner
// (libexec/vistrel-impress-insert), which speaks to Impress over its UNO bridge. Everything
// reaches the runner as arguments, never inside a script's text.
class SlidewellImpressInserter {
public:
    // The slide area pictures are placed on, in points.
    static constexpr double kSlideWidth = 960;
    static constexpr double kSlideHeight = 540;

    // Fitted within the slide area, never enlarged, centred.
    static QRectF pictureFrame(const QSizeF& pictureSize);
    // The runner's arguments for one insert: option, path, then the frame's numbers.
    static QStringList runnerArguments(int slideOption, const QString& imagePath,
                                       const QRectF& frame);

    // The runner's answer: empty on success, otherwise "description", "reason", "number".
    static QVariantMap insert(int slideOption, const QString& imagePath);

    // For tests: another runner, and how long it may take before it is ended.
    static void setRunner(const QString& program);
    static void setRunnerTimeLimit(std::chrono::milliseconds limit);
};
