/*
 * Picks an image's sharpest bitmap by pixel count, the earliest winning a tie.
 */
#include "Platform/Graphics/Image.h"

namespace Platform {

Bitmap Image::bestRepresentation() const {
    Bitmap best;
    qint64 most = -1;
    for (const Bitmap& rep : m_representations) {
        // Widened before multiplying: 50000 by 50000 pixels would overflow an int.
        const qint64 pixels = qint64(rep.image().width()) * rep.image().height();
        if (pixels > most) {
            most = pixels;
            best = rep;
        }
    }
    return best;
}

} // namespace Platform
