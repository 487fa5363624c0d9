#pragma once

#include <QList>
#include <QRectF>

// Stands in for the capture preset inside the executor: the settings of one capture that the
// executor and the capture controller read. It goes when the executor takes CaptureProfile
// itself, with its tasks.
struct CaptureProfileStandIn {
    // 0 All-in-One, 1 Image, 2 Video.
    qint32 captureType = 1;
    // 0 window pick, 1 region, 2 panoramic, 3 full screen, 4 menu, 5 webcam, 6 web page,
    // 7 Grab Text.
    qint32 selectionType = 1;
    double captureDelay = 0;
    bool copyToClipboard = false;
    bool previewInEditor = true;
    bool captureCursor = false;
    // A repeat of the last capture, with the rectangles it covered.
    bool isRepeatLast = false;
    QList<QRectF> lastRegions;
    qint32 lastChoice = 1;
};
