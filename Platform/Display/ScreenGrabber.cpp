/*
 * Reads rectangles of pixels into QImages, either from an X server or from a picture taken
 * beforehand. One process-wide grabber sits behind a mutex and is made on demand unless one was
 * installed. An X grab clips its rectangle to the root, checks the pixel layout, then has the
 * server write into a shared segment, or falls back to a plain GetImage reply. Either way the
 * image wraps that memory, and its cleanup function returns the segment to a pool or frees the
 * reply. Images share ownership of the pool, so they may outlive the grabber.
 */
#include "Platform/Display/ScreenGrabber.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/XConnection.h"

#include <QMutex>
#include <QPainter>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace Platform::Display {

namespace {

// Guards currentGrabber(), which current() and install() touch only while holding it.
QMutex& currentMutex() {
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<ScreenGrabber>& currentGrabber() {
    static std::shared_ptr<ScreenGrabber> grabber;
    return grabber;
}

// Depth-24 pixels carry an undefined pad byte where QImage wants opaque alpha. A grab of the
// screens is what the overlay's first frame waits on: its pass is shared out in bands.
void makeOpaque(uchar* bits, qsizetype pixelCount) {
    auto* pixels = reinterpret_cast<quint32*>(bits);
    const auto band = [pixels](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            pixels[i] |= 0xff000000u;
    };
    // Work is split only when each band gets at least 2^20 pixels. 1920 x 1080 is 2,073,600
    // pixels, which divides to 1, so no thread is started; 3840 x 2160 divides to 7 and is held to
    // 4 bands, or to the number of cores if that is lower. An unknown core count is reported as 0
    // and becomes 1.
    constexpr qsizetype kPixelsPerBand = qsizetype(1) << 20;
    const int bands = int(std::clamp<qsizetype>(
        pixelCount / kPixelsPerBand, 1,
        std::clamp(qsizetype(std::thread::hardware_concurrency()), qsizetype(1), qsizetype(4))));
    std::vector<std::thread> workers;
    // Multiplying before dividing makes neighbouring bands meet exactly and the last one end at
    // pixelCount: 10 pixels in 3 bands give 0-3, 3-6 and 6-10.
    for (int i = 1; i < bands; ++i)
        workers.emplace_back(band, pixelCount * i / bands, pixelCount * (i + 1) / bands);
    // The calling thread does the first band itself, then waits for the others, because the caller
    // wraps the pixels in an image right after this returns.
    band(0, pixelCount / bands);
    for (std::thread& worker : workers)
        worker.join();
}

// Fills in the error and returns a null image, so a failing path can end in one return. A non-zero
// X error code goes into userInfo, where XWindowServer::windowImagePart reads it to tell a
// vanished window from other failures.
QImage noImage(Error* error, const QString& message, int xError = 0) {
    Error e{kDisplayErrorDomain, kNoImage, message, {}, {}};
    if (xError)
        e.userInfo.insert(QString::fromLatin1(kXErrorCodeKey), xError);
    fail(error, e);
    return {};
}

} // namespace

std::shared_ptr<ScreenGrabber> ScreenGrabber::current(Error* error) {
    // Held while connecting too, so two first callers cannot make two grabbers. A failed
    // connection stores nothing, and the next call tries again.
    QMutexLocker lock(&currentMutex());
    if (!currentGrabber()) {
        if (auto connection = XConnection::forDesktop(error))
            currentGrabber() = std::make_shared<XScreenGrabber>(connection);
    }
    return currentGrabber();
}

// Callers that already hold the earlier grabber keep it alive through their own pointer.
// Installing null makes the next current() build the X grabber again. If the replaced grabber dies
// here, it does so under the lock, so its destructor must not call current().
void ScreenGrabber::install(std::shared_ptr<ScreenGrabber> grabber) {
    QMutexLocker lock(&currentMutex());
    currentGrabber() = std::move(grabber);
}

PictureScreenGrabber::PictureScreenGrabber(QImage picture, const QPoint& origin)
    // A screen has no transparency: the alpha a picture file may carry is made opaque, as
    // the X grabber does with its pad byte.
    : m_picture(picture.convertToFormat(QImage::Format_RGB32)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
    // With a ratio of 1, the painter in grab() counts in the picture's own pixels, as m_covered
    // does.
    m_picture.setDevicePixelRatio(1);
    m_covered = QRect(origin, m_picture.size());
}

QImage PictureScreenGrabber::grab(const QRect& pixels, Error* error) {
    const QRect inside = pixels.intersected(m_covered);
    if (pixels.isEmpty() || inside.isEmpty())
        return noImage(error, QStringLiteral("The rectangle lies outside the screens."));
    // A copy, not a view: the caller may keep it past the picture and write into it.
    if (inside == pixels)
        return m_picture.copy(pixels.translated(-m_covered.topLeft()));
    // Part of the rectangle is off the picture: start transparent and paint the overlap at its
    // offset. With a picture covering 1920 x 1080 from (0, 0) and a request for 100 x 50 at (-10,
    // 0), the overlap is 90 wide and lands at x = 10.
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(inside.topLeft() - pixels.topLeft(), m_picture,
                      inside.translated(-m_covered.topLeft()));
    painter.end();
    return image;
}

// Shared segments kept for the next grab of the same size or smaller: a fresh segment costs
// the server a page fault per page it writes, which is most of a cold grab's time. One spare
// is kept; the images own their segment until they go and then hand it back.
struct XScreenGrabber::Pool {
    // One System V segment as both sides know it: the id and address are ours, xSegment is the
    // server's name for it. size is what was allocated, which may exceed what the current image
    // uses.
    struct Segment {
        int id = -1;
        void* address = nullptr;
        size_t size = 0;
        quint32 xSegment = 0;
    };

    std::shared_ptr<XConnection> connection;
    QMutex mutex;
    std::vector<Segment> spare;
    // Upper limit on spare, looked at when a segment is handed back.
    std::size_t keep = 1;

    // Runs when the grabber and the last image holding a segment are gone, so nobody else can be
    // using the mutex or the list.
    ~Pool() {
        for (const Segment& segment : spare)
            destroy(segment);
    }

    void destroy(const Segment& segment) {
        // With Qt's connection gone the server has dropped its side already.
        if (xcb_connection_t* c = connection->connection()) {
            xcb_shm_detach(c, segment.xSegment);
            // No reply is awaited, so without a flush the detach could sit in the output buffer
            // and the server would keep the memory.
            xcb_flush(c);
        }
        shmdt(segment.address);
    }

    // A segment of at least `size` bytes attached on both sides, or none.
    std::optional<Segment> take(size_t size, Error* error) {
        {
            QMutexLocker lock(&mutex);
            for (auto it = spare.begin(); it != spare.end(); ++it) {
                // A spare may be up to a quarter larger than needed, so a small grab does not tie
                // up a screen-sized segment. A 1920 x 1080 grab needs 8,294,400 bytes and accepts
                // up to 10,368,000; the 14,745,600 bytes of a 2560 x 1440 segment are too many.
                if (it->size >= size && it->size <= size + size / 4) {
                    Segment segment = *it;
                    spare.erase(it);
                    return segment;
                }
            }
        }
        Segment segment;
        segment.size = size;
        segment.id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (segment.id < 0) {
            *error = posixError(errno, QStringLiteral("shmget"));
            return std::nullopt;
        }
        segment.address = shmat(segment.id, nullptr, 0);
        if (segment.address == reinterpret_cast<void*>(-1)) {
            *error = posixError(errno, QStringLiteral("shmat"));
            shmctl(segment.id, IPC_RMID, nullptr);
            return std::nullopt;
        }
        xcb_connection_t* c = connection->connection();
        segment.xSegment = xcb_generate_id(c);
        // The checked request waits for the server's answer, which shows whether it can reach our
        // memory at all; a server on another machine cannot.
        xcb_generic_error_t* problem = xcb_request_check(
            c, xcb_shm_attach_checked(c, segment.xSegment, quint32(segment.id), 0));
        // Marked for removal once both sides are attached, so the segment cannot outlive us.
        shmctl(segment.id, IPC_RMID, nullptr);
        if (problem) {
            *error =
                Error{kDisplayErrorDomain,
                      kNoImage,
                      format(QStringLiteral("The X server cannot attach shared memory (error %d)."),
                             int(problem->error_code)),
                      {},
                      {}};
            std::free(problem);
            shmdt(segment.address);
            return std::nullopt;
        }
        return segment;
    }

    // Called from an image's cleanup function, on whichever thread drops the last copy, hence the
    // mutex. A surplus segment is destroyed after unlocking, so other threads need not wait for
    // the X calls.
    void give(const Segment& segment) {
        QMutexLocker lock(&mutex);
        if (spare.size() < keep) {
            spare.push_back(segment);
            return;
        }
        lock.unlock();
        destroy(segment);
    }
};

namespace {

// What an image carries to its cleanup function. The pool pointer keeps the pool, and through it
// the connection, alive until the segment is back.
struct SegmentRelease {
    std::shared_ptr<XScreenGrabber::Pool> pool;
    XScreenGrabber::Pool::Segment segment;
};

} // namespace

XScreenGrabber::XScreenGrabber(std::shared_ptr<XConnection> connection)
    : m_connection(std::move(connection)), m_pool(std::make_shared<Pool>()) {
    m_pool->connection = m_connection;
}

XScreenGrabber::~XScreenGrabber() = default;

// The list is emptied under the lock and the segments destroyed outside it. Segments inside live
// images are untouched and come back to the pool later.
void XScreenGrabber::releaseSpareSegments() {
    std::vector<Pool::Segment> going;
    {
        QMutexLocker lock(&m_pool->mutex);
        going.swap(m_pool->spare);
    }
    for (const Pool::Segment& segment : going)
        m_pool->destroy(segment);
}

// Negative counts become 0, which keeps none. Lowering the count does not destroy spares already
// in the list.
void XScreenGrabber::setSpareSegments(int count) {
    QMutexLocker lock(&m_pool->mutex);
    m_pool->keep = std::size_t(std::max(count, 0));
}

void XScreenGrabber::setSharedMemoryAllowed(bool allowed) {
    m_sharedMemoryAllowed = allowed;
}

bool XScreenGrabber::usesSharedMemory() const {
    return m_sharedMemoryAllowed && !m_sharedMemoryFailed &&
           m_connection->hasExtension(Extension::Shm);
}

// Needs an open connection; its callers here test for that first.
bool XScreenGrabber::checkFormat(XConnection& x, quint8 depth, Error* error) {
    const xcb_setup_t* setup = xcb_get_setup(x.connection());
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return fail(error, kDisplayErrorDomain, kUnsupportedVisual,
                    QStringLiteral("The X server stores pixels in the other byte order."));
    bool bitsOk = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            bitsOk = it.data->bits_per_pixel == 32;
    bool visualOk = false;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem && !visualOk;
         xcb_screen_next(&screens)) {
        if (screens.data->root != x.root())
            continue;
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            if (depths.data->depth != depth)
                continue;
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* v = visuals.data;
                // On a depth-24 root only the root's own visual counts, so another visual of that
                // depth with the right masks cannot make the check pass.
                if (depth == 24 && v->visual_id != x.rootVisual() && x.rootDepth() == 24)
                    continue;
                if (v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xff0000 &&
                    v->green_mask == 0xff00 && v->blue_mask == 0xff)
                    visualOk = true;
            }
        }
    }
    if ((depth != 24 && depth != 32) || !bitsOk || !visualOk)
        return fail(error, kDisplayErrorDomain, kUnsupportedVisual,
                    format(QStringLiteral("Pixels of depth %d on this X server cannot be read."),
                           int(depth)));
    return true;
}

void XScreenGrabber::prepare(const QSize& pixels, int segments) {
    if (!usesSharedMemory())
        return;
    const QRect root(0, 0, m_connection->screenWidth(), m_connection->screenHeight());
    const QRect rect = QRect(QPoint(0, 0), pixels).intersected(root);
    std::size_t count = 1;
    {
        // The lock must end before grab(), which takes the same mutex. Segments beyond the keep
        // count would be destroyed on return, so asking for 3 with 2 kept makes 2.
        QMutexLocker lock(&m_pool->mutex);
        count = std::clamp<std::size_t>(std::size_t(std::max(segments, 1)), 1,
                                        std::max<std::size_t>(m_pool->keep, 1));
    }
    // Held together, each grab takes a segment of its own; each image hands its segment back
    // to the pool when it goes.
    std::vector<QImage> held;
    held.reserve(count);
    // Volatile, so the compiler cannot drop the reads below, whose result is otherwise unused.
    volatile uchar touched = 0;
    for (std::size_t i = 0; i < count; ++i) {
        QImage image = grab(rect);
        if (image.isNull())
            break;
        const uchar* bits = image.constBits();
        for (qsizetype at = 0; at < image.sizeInBytes(); at += 4096)
            touched = touched ^ bits[at];
        held.push_back(std::move(image));
    }
}

bool XScreenGrabber::grabsAreOpaque() const {
    // A depth-24 root has no alpha of its own: each grab's pass sets it.
    return m_opaqueAlpha && m_connection->rootDepth() == 24;
}

QImage XScreenGrabber::grab(const QRect& pixels, Error* error) {
    const QRect root(0, 0, m_connection->screenWidth(), m_connection->screenHeight());
    // The server refuses a GetImage that reaches outside the screen, so only the part inside is
    // requested and the rest is added afterwards as transparent pixels.
    const QRect inside = pixels.intersected(root);
    if (inside.isEmpty())
        return noImage(error, QStringLiteral("The rectangle lies outside the screen."));
    QImage image = grabDrawable(m_connection->root(), inside, m_connection->rootDepth(), error);
    if (image.isNull() || inside == pixels)
        return image;
    QImage whole(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(inside.topLeft() - pixels.topLeft(), image);
    return whole;
}

QImage XScreenGrabber::grabDrawable(quint32 drawable, const QRect& pixels, quint8 depth,
                                    Error* error) {
    if (pixels.isEmpty())
        return noImage(error, QStringLiteral("The rectangle is empty."));
    xcb_connection_t* c = m_connection->connection();
    if (!c)
        return noImage(error, QStringLiteral("The X display has closed."));
    if (!checkFormat(*m_connection, depth, error))
        return {};
    // Widened before multiplying, so large sizes do not overflow an int. checkFormat has ensured
    // four bytes per pixel.
    const qsizetype pixelCount = qsizetype(pixels.width()) * pixels.height();
    const size_t size = size_t(pixelCount) * 4;

    if (usesSharedMemory()) {
        Error shmError;
        if (auto segment = m_pool->take(size, &shmError)) {
            xcb_generic_error_t* problem = nullptr;
            auto* reply = xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, drawable, qint16(pixels.x()), qint16(pixels.y()),
                                  quint16(pixels.width()), quint16(pixels.height()), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment->xSegment, 0),
                &problem);
            // A reply of another depth is refused as well, since the pixel layout was checked for
            // the requested depth only.
            const bool ok = reply && reply->depth == depth;
            std::free(reply);
            if (!ok) {
                // The segment itself is still good: the failure concerns the drawable, so shared
                // memory stays in use for later grabs.
                m_pool->give(*segment);
                const int code = problem ? problem->error_code : 0;
                std::free(problem);
                return noImage(
                    error, format(QStringLiteral("The X server gave no image (error %d)."), code),
                    code);
            }
            auto* bits = static_cast<uchar*>(segment->address);
            const bool padded = depth == 24 && !m_opaqueAlpha;
            if (depth == 24 && m_opaqueAlpha)
                makeOpaque(bits, pixelCount);
            // Freed by the cleanup function, which runs when the last copy sharing these pixels
            // goes.
            auto* release = new SegmentRelease{m_pool, *segment};
            return QImage(
                bits, pixels.width(), pixels.height(), pixels.width() * 4,
                padded ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied,
                [](void* info) {
                    auto* r = static_cast<SegmentRelease*>(info);
                    r->pool->give(r->segment);
                    delete r;
                },
                release);
        }
        // Set for the rest of this grabber's life, so later grabs do not repeat the failed
        // attempt. This grab continues below with GetImage.
        m_sharedMemoryFailed = true;
        log(QStringLiteral("Screen grabs use GetImage: %@"), shmError.message);
    }

    xcb_generic_error_t* problem = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, qint16(pixels.x()),
                      qint16(pixels.y()), quint16(pixels.width()), quint16(pixels.height()), ~0u),
        &problem);
    // The length is checked because the image will read width x height x 4 bytes straight out of
    // the reply.
    if (!reply || reply->depth != depth || size_t(xcb_get_image_data_length(reply)) < size) {
        std::free(reply);
        const int code = problem ? problem->error_code : 0;
        std::free(problem);
        return noImage(
            error, format(QStringLiteral("The X server gave no image (error %d)."), code), code);
    }
    // The reply's pixels follow its 32-byte header, aligned for 32-bit rows: the image takes
    // the reply over instead of copying it.
    uchar* bits = xcb_get_image_data(reply);
    // Done here whatever setOpaqueAlpha says, because this path labels its image as having alpha.
    if (depth == 24)
        makeOpaque(bits, pixelCount);
    return QImage(
        bits, pixels.width(), pixels.height(), pixels.width() * 4,
        QImage::Format_ARGB32_Premultiplied, [](void* info) { std::free(info); }, reply);
}

} // namespace Platform::Display
