#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/DisplayError.h"

#include <QImage>
#include <QRect>

#include <memory>

namespace Platform::Display {

class XConnection;

// Pixels of the screen as the display server composes them, in native pixels with the
// origin at the top left of the root. The image is premultiplied ARGB32 and owns its pixels.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // Parts of the rectangle outside the root come back transparent; a rectangle off the
    // root altogether, or a failed grab, gives a null image and kNoImage.
    virtual QImage grab(const QRect& pixels, Error* error = nullptr) = 0;
    // Whether every pixel of a grab inside the root is opaque (its alpha made 255), so a
    // reader need not look at them to know.
    virtual bool grabsAreOpaque() const { return false; }

    // The process's grabber: the X one on X11 (made on first use), a stand-in installed by
    // tests or the portal layer otherwise. Null when nothing can grab.
    static std::shared_ptr<ScreenGrabber> current(Error* error = nullptr);
    static void install(std::shared_ptr<ScreenGrabber> grabber);
};

// Grabs out of one picture of the whole layout taken earlier: under Wayland the desktop's
// screenshot service hands over the screens once, and the overlay and the capture are cut from
// that frozen picture. `origin` is where the picture's top-left pixel lies in native pixels.
class PictureScreenGrabber : public ScreenGrabber {
public:
    PictureScreenGrabber(QImage picture, const QPoint& origin);

    QImage grab(const QRect& pixels, Error* error = nullptr) override;
    bool grabsAreOpaque() const override { return true; }

private:
    QImage m_picture;
    QRect m_covered;
};

// The X11 grabber: MIT-SHM into a shared segment that becomes the image's own memory (so
// there is no second full-size buffer), the plain GetImage reply likewise when the segment
// cannot be attached (no extension, or a server that shares no memory with us).
class XScreenGrabber : public ScreenGrabber {
public:
    explicit XScreenGrabber(std::shared_ptr<XConnection> connection);
    ~XScreenGrabber() override;

    QImage grab(const QRect& pixels, Error* error = nullptr) override;
    bool grabsAreOpaque() const override;
    // The pixels of any drawable (a window, with its own depth and visual) in its own
    // coordinates; the image of a depth-32 drawable keeps its alpha.
    QImage grabDrawable(quint32 drawable, const QRect& pixels, quint8 depth,
                        Error* error = nullptr);

    // Makes and keeps `segments` shared segments (at most as many as are kept spare,
    // `setSpareSegments`) for grabs of up to `pixels`, their pages already written once by the
    // server and read once here, so that the grabs a recording holds at once in its first
    // second do not wait for a segment to be made and its memory first touched.
    void prepare(const QSize& pixels, int segments = 1);
    // Lets go of the segment kept for the next grab; the next one kept is the next handed back.
    // A resident program calls it when it expects no grab for a while: the segment is as
    // large as the screens.
    void releaseSpareSegments();

    // How many segments handed back are kept for later grabs (one unless told). A pipeline
    // that holds several grabs at once keeps as many, or each grab makes and attaches a
    // screen-sized segment afresh.
    void setSpareSegments(int count);
    // Off: a depth-24 screen's grab comes as Format_RGB32 with its pad byte as the server left
    // it, sparing a pass over every pixel, for readers that ignore alpha (a video encoder).
    void setOpaqueAlpha(bool opaque) { m_opaqueAlpha = opaque; }

    // Off forces GetImage, as on a server that cannot attach our memory.
    void setSharedMemoryAllowed(bool allowed);
    bool usesSharedMemory() const;

    // Depth 24 or 32 with 8-bit red, green and blue in the order QImage expects, 32 bits per
    // pixel, and the server's byte order equal to ours; anything else cannot be read directly.
    static bool checkFormat(XConnection& connection, quint8 depth, Error* error = nullptr);

    struct Pool; // shared memory segments, kept past the grabber by the images using them

private:
    std::shared_ptr<XConnection> m_connection;
    std::shared_ptr<Pool> m_pool;
    bool m_sharedMemoryAllowed = true;
    bool m_sharedMemoryFailed = false;
    bool m_formatChecked = false;
    bool m_opaqueAlpha = true;
};

} // namespace Platform::Display
