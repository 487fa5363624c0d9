#pragma once

#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace DisplayTests {

// The client area of a window as the X server has it now (window managers move clients).
// From xwininfo: xdotool's getwindowgeometry adds the frame's offset a second time.
inline QRect windowGeometry(quint32 window) {
    bool ok = false;
    const QByteArray text = TestSupport::runTool(
        QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, &ok);
    QRect rect;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        const int value = line.mid(colon + 1).trimmed().toInt();
        if (key == "Absolute upper-left X")
            rect.moveLeft(value);
        else if (key == "Absolute upper-left Y")
            rect.moveTop(value);
        else if (key == "Width")
            rect.setWidth(value);
        else if (key == "Height")
            rect.setHeight(value);
    }
    return ok ? rect : QRect();
}

inline std::optional<Platform::Display::WindowRecord>
findRecord(const QList<Platform::Display::WindowRecord>& list, quint32 id) {
    for (const auto& record : list)
        if (record.id == id)
            return record;
    return std::nullopt;
}

inline qsizetype indexOf(const QList<Platform::Display::WindowRecord>& list, quint32 id) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return i;
    return -1;
}

inline QColor pixel(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.pixel(x, y));
}

} // namespace DisplayTests
