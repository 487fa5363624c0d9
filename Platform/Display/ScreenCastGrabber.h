#pragma once

#include "Platform/Display/PortalScreenCast.h"
#include "Platform/Display/ScreenGrabber.h"

#include <QImage>
#include <QPoint>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Platform::Display {

struct ScreenCastFrames;

// The screen of a Wayland desktop as its screen-cast session streams it through PipeWire.
// The stream's frames arrive on PipeWire's own thread and the newest one is kept; a grab
// crops the rectangle from it (in the desktop's layout, native pixels) and, when the desktop
// sends the pointer beside the frames, draws it in. The first stream of the session is read.
class ScreenCastGrabber : public ScreenGrabber {
public:
    // Takes the session's PipeWire connection; the session stays open as long as the grabber.
    static std::shared_ptr<ScreenCastGrabber> connect(std::shared_ptr<ScreenCastSession> session,
                                                      bool drawCursor, Error* error = nullptr);
    ~ScreenCastGrabber() override;

    // Waits for the stream's first frame: false with kNoImage when none came in time.
    bool waitForFrame(std::chrono::milliseconds timeout, Error* error = nullptr);
    QImage grab(const QRect& pixels, Error* error = nullptr) override;
    bool grabsAreOpaque() const override { return true; }

    // Frames the stream has delivered, and the size of the last one.
    std::int64_t framesReceived() const;
    QSize frameSize() const;
    // Whether the share ended: the stream went away (PipeWire, the desktop's node) or the
    // desktop closed the session.
    bool ended() const;

private:
    ScreenCastGrabber(std::shared_ptr<ScreenCastSession> session, bool drawCursor);

    std::shared_ptr<ScreenCastSession> m_session;
    std::unique_ptr<ScreenCastFrames> m_frames;
    // The PipeWire side, on its thread loop, in the stream plug-in (ScreenCastFrames.h).
    void* m_stream = nullptr;
    bool m_drawCursor = false;
};

} // namespace Platform::Display
