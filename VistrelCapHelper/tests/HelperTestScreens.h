#pragma once

#include "Platform/Desktop/Screens.h"

namespace HelperTest {

// A screen of the lists the helper's tests make: named by its number, nothing cut off its
// visible frame.
inline Platform::ScreenInfo screen(quint32 id, const QRectF& frame, qreal scale = 1) {
    Platform::ScreenInfo info;
    info.id = id;
    info.name = QStringLiteral("Screen %1").arg(id);
    info.frame = frame;
    info.visibleFrame = frame;
    info.backingScale = scale;
    return info;
}

} // namespace HelperTest
