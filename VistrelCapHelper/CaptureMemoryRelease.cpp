#include "VistrelCapHelper/CaptureMemoryRelease.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/ScreenGrabber.h"

#include <malloc.h>

CaptureMemoryRelease::CaptureMemoryRelease(std::chrono::milliseconds delay) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { releaseNow(); });
}

void CaptureMemoryRelease::captureEnded() {
    m_timer.start();
}

void CaptureMemoryRelease::captureStarted() {
    m_timer.stop();
}

void CaptureMemoryRelease::releaseNow() {
    m_timer.stop();
    if (const auto grabber = Platform::Display::ScreenGrabber::current())
        if (auto* x = dynamic_cast<Platform::Display::XScreenGrabber*>(grabber.get()))
            x->releaseSpareSegments();
    // After the first large block is freed glibc keeps up to twice its size in the heap; the
    // pictures are gone by now, so what it keeps is free.
    malloc_trim(0);
    Platform::log(QStringLiteral("Capture memory given back"));
}
