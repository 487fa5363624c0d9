#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <optional>

namespace Platform {

// GIF writing through giflib (Qt only reads GIF). Each frame gets its own palette: the exact
// colours when there are few enough, else a median-cut palette; one entry is kept for
// transparency when a frame has clear pixels.
class GifWriter {
public:
    struct Frame {
        QImage image;
        std::optional<double> delay; // seconds, stored in hundredths
    };

    // The screen has the first frame's size; later frames are laid at its top left. A loop
    // count (0 loops for ever) writes the application extension.
    static QByteArray write(const QVector<Frame>& frames, std::optional<int> loopCount,
                            bool ditherTransparency, Error* error = nullptr);
};

} // namespace Platform
