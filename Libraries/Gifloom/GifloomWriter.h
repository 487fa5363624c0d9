#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

// A streaming animated-GIF writer: frames go to the file as they come, with only the frame
// before the newest and the picture the viewer shows held in memory. Set it up with init and
// the setters, then writeFrame once per frame and finalize; every call answers success, and
// after a failure every later call fails too (lastError says why).
//
// Frames are premultiplied BGRA; a pixel of alpha 0 becomes the transparent index, any other
// alpha is drawn as its (already darkened) colour, so a fade to black by alpha stays a fade.
class GifloomWriter {
public:
    GifloomWriter();
    ~GifloomWriter();
    GifloomWriter(const GifloomWriter&) = delete;
    GifloomWriter& operator=(const GifloomWriter&) = delete;

    // dimensions are truncated to whole pixels; bytesPerPixel must be 4. numTimesToPlayback:
    // 1 plays once (no loop block), n ≥ 2 stores n − 1 repeats, 0 plays for ever.
    bool init(const QString& outputFileURL, QSizeF dimensions, int bytesPerPixel, double frameRate,
              bool skipSimilarFrames, int numTimesToPlayback);
    // Frames after the first hold only the rectangle that changed, with unchanged pixels
    // transparent over the frame before.
    bool setUseDeltaFrames(bool use);
    bool setUseDithering(bool use);
    // 0…1: the strength of the ordered dither, 1 being one palette step.
    bool setDitheringFactor(double factor);
    // A palette of each frame's own (else one palette made from the first frame).
    bool setUseDynamicPalette(bool use);
    bool setComment(const QString& comment);
    bool writeFrame(const void* bytes, qint64 bytesPerRow);
    bool finalize();

    QString lastError() const;

    // Frames written to the file so far (similar frames merged count once).
    int framesWritten() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
