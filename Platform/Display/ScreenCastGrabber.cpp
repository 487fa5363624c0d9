/*
 * Joins three parts: the portal session, a stream plug-in resolved at run time, and the
 * ScreenCastFrames object that both threads share. connect hands the session's PipeWire descriptor
 * and first node to the plug-in, which from then on writes into m_frames on its own thread, while
 * the methods here read it under its mutex. A caller runs waitForFrame before the first grab,
 * since grab does not wait and fails while there is no frame. The destructor closes the stream
 * while m_frames still exists.
 */
#include "Platform/Display/ScreenCastGrabber.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Display/ScreenCastFrames.h"

#include <QPainter>

#include <cmath>
#include <mutex>
#include <unistd.h>

namespace Platform::Display {

namespace {

Error grabError(qint64 code, const QString& message) {
    return Error{kDisplayErrorDomain, code, message, {}, {}};
}

} // namespace

ScreenCastGrabber::ScreenCastGrabber(std::shared_ptr<ScreenCastSession> session, bool drawCursor)
    : m_session(std::move(session)), m_frames(std::make_unique<ScreenCastFrames>()),
      m_drawCursor(drawCursor) {}

std::shared_ptr<ScreenCastGrabber>
ScreenCastGrabber::connect(std::shared_ptr<ScreenCastSession> session, bool drawCursor,
                           Error* error) {
    if (!session || session->streams().empty()) {
        fail(error, grabError(kNoImage, QStringLiteral("The screen-cast session has no stream.")));
        return nullptr;
    }
    Error remoteError;
    const int fd = session->openPipeWireRemote(&remoteError);
    // Node and cursor mode are read here because the session is moved into the grabber further
    // down.
    const quint32 node = session->streams().front().nodeId;
    const bool metadataCursor =
        drawCursor && session->cursorMode() == ScreenCastSession::CursorMode::Metadata;
    const auto failed = [&](const QString& why) {
        fail(error, grabError(kNoImage, QStringLiteral("The screen cannot be read through "
                                                       "PipeWire: %1.")
                                            .arg(why)));
        return nullptr;
    };
    if (fd < 0)
        return failed(remoteError.message);
    using Open = void* (*)(ScreenCastFrames*, int, quint32, QString*);
    const auto open =
        PlugIns::resolveAs<Open>(QLatin1String(ScreenCastStreamPlugIn::kPlugInFileName),
                                 ScreenCastStreamPlugIn::kOpenSymbol);
    // The descriptor belongs to this function until `open` is called, so this exit has to close
    // it; after that call the plug-in answers for it, on failure too.
    if (!open) {
        ::close(fd);
        return failed(QStringLiteral("its plug-in is missing"));
    }
    std::shared_ptr<ScreenCastGrabber> grabber(
        new ScreenCastGrabber(std::move(session), metadataCursor));
    QString why;
    // The plug-in keeps this raw pointer, so the frames must stay at one address until the stream
    // is closed. If opening fails, m_stream stays null and the destructor has nothing to close.
    grabber->m_stream = open(grabber->m_frames.get(), fd, node, &why);
    if (!grabber->m_stream)
        return failed(why);
    return grabber;
}

ScreenCastGrabber::~ScreenCastGrabber() {
    if (!m_stream)
        return;
    using Close = void (*)(void*);
    // The plug-in is loaded: it made the stream.
    if (const auto close =
            PlugIns::resolveAs<Close>(QLatin1String(ScreenCastStreamPlugIn::kPlugInFileName),
                                      ScreenCastStreamPlugIn::kCloseSymbol))
        close(m_stream);
}

bool ScreenCastGrabber::waitForFrame(std::chrono::milliseconds timeout, Error* error) {
    ScreenCastFrames& s = *m_frames;
    std::unique_lock lock(s.mutex);
    // Either a frame or the end wakes the wait. A stream that delivered a frame and then ended
    // still gives true here, though grab then refuses it.
    if (s.arrived.wait_for(lock, timeout, [&] { return s.frames > 0 || s.ended; }) && s.frames > 0)
        return true;
    return fail(error, grabError(kNoImage, s.ended ? QStringLiteral("The desktop stopped sharing "
                                                                    "the screen before its "
                                                                    "first frame.")
                                                   : QStringLiteral("The desktop shared the "
                                                                    "screen but sent no frame.")));
}

QImage ScreenCastGrabber::grab(const QRect& pixels, Error* error) {
    ScreenCastFrames& s = *m_frames;
    const ScreenCastStream& stream = m_session->streams().front();
    QImage image, cursor;
    QPoint cursorAt;
    QPoint origin;
    {
        std::lock_guard lock(s.mutex);
        if (s.frame.isNull() || s.ended) {
            fail(error,
                 grabError(kNoImage, QStringLiteral("The screen-cast stream has no frame.")));
            return {};
        }
        // The layout places the stream in logical pixels; its frames may be scaled.
        const double scale =
            stream.size.width() > 0 ? double(s.frame.width()) / double(stream.size.width()) : 1.0;
        // Example: a stream 1920 wide at logical x 1920 with frames 3840 wide has scale 2 and
        // origin x 3840, so a rectangle at x 4000 starts at 160 in the frame. The width ratio
        // serves both axes.
        origin = QPoint(int(std::lround(stream.position.x() * scale)),
                        int(std::lround(stream.position.y() * scale)));
        const QRect inFrame = pixels.translated(-origin);
        if (!inFrame.intersects(s.frame.rect())) {
            fail(error, grabError(kNoImage, QStringLiteral("The rectangle lies outside the "
                                                           "shared screen.")));
            return {};
        }
        // A deep copy, so the lock can go before painting. Parts of the rectangle beyond the frame
        // come out as zero pixels; the result keeps the requested size.
        image = s.frame.copy(inFrame);
        if (m_drawCursor && s.cursorKnown && !s.cursor.isNull()) {
            cursor = s.cursor;
            // Pointer at x 500, hot spot 4, crop starting at 160: the picture is drawn at x 336.
            cursorAt = s.cursorPosition - s.cursorHotSpot - inFrame.topLeft();
        }
    }
    if (!cursor.isNull() && QRect(cursorAt, cursor.size()).intersects(image.rect())) {
        QPainter painter(&image);
        painter.drawImage(cursorAt, cursor);
    }
    return image;
}

std::int64_t ScreenCastGrabber::framesReceived() const {
    std::lock_guard lock(m_frames->mutex);
    return m_frames->frames;
}

QSize ScreenCastGrabber::frameSize() const {
    std::lock_guard lock(m_frames->mutex);
    return m_frames->frame.size();
}

bool ScreenCastGrabber::ended() const {
    if (m_session && m_session->closedByDesktop())
        return true;
    std::lock_guard lock(m_frames->mutex);
    return m_frames->ended;
}

} // namespace Platform::Display
