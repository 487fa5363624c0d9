/*
 * Holds a screen image with the pieces laid over it, flattens them into one picture, and reads and
 * writes both as keyed archives. The factories build on one another: fromScreenImage() calls
 * createWithBitmap(), which calls create(). Decoding gathers everything into locals, checks first
 * the kinds of the values and then their geometry, and only then fills the capture. Rendering and
 * encoding work on copies taken through the locking getters, so the mutex isn't held while they
 * draw or write.
 */
#include "Common/CaptureInfo/VistrelImageCapture.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Limits.h"

#include <QPainter>

#include <cmath>

namespace {

using U = Platform::KeyedUnarchiver;

// These strings are the archive format, used by both encoding and decoding. Changing one makes
// archives already on disk read as if that value were absent. The last two belong to chunks, the
// others to the capture.
const QString kCapture = QStringLiteral("capture");
const QString kFrameRect = QStringLiteral("frameRect");
const QString kCaptureImages = QStringLiteral("captureImages");
const QString kCaptureMetadata = QStringLiteral("captureMetadata");
const QString kScale = QStringLiteral("scale");
const QString kCaptureTasks = QStringLiteral("captureTasksKey");
const QString kCaptureEffectTasks = QStringLiteral("captureEffectTasksKey");
const QString kImage = QStringLiteral("image");
const QString kOrigin = QStringLiteral("origin");

// A bitmap under `key`, or none; anything else fails the read.
std::optional<Platform::Bitmap> decodeBitmap(U& coder, const QString& key, bool* ok) {
    const QVariant value = coder.decodeObject(key);
    if (!value.isValid())
        return std::nullopt;
    // A missing value and a wrong one both return nothing, so `ok` is what tells them apart. It is
    // only ever cleared here, never set, which lets a caller gather several reads in one flag.
    if (value.metaType() != QMetaType::fromType<Platform::Bitmap>()) {
        coder.fail(U::WrongKind, QStringLiteral("%1 holds no bitmap").arg(key));
        *ok = false;
        return std::nullopt;
    }
    return value.value<Platform::Bitmap>();
}

// A size in points an image could have: finite, positive, within the image limits.
bool pointSizeAllowed(double width, double height) {
    using namespace Platform::Limits;
    // The comparisons are phrased so that NaN fails them, and infinity fails the upper bound. They
    // must also come before the conversion below, since turning an out-of-range double into an
    // integer is undefined.
    if (!(width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide))
        return false;
    // Fractions round up as they do for the canvas in renderImage(): 2.5 by 1 points is checked as
    // 3 by 1.
    return imageSizeAllowed(std::int64_t(std::ceil(width)), std::int64_t(std::ceil(height)));
}

// A place on the desktop: finite and within the coordinates a display can have.
bool placeAllowed(const QPointF& point) {
    // The bound applies on both sides of zero, because a display may lie to the left of or below
    // the main one. NaN fails here too.
    const double bound = Platform::Limits::kMaxImageSide;
    return std::abs(point.x()) <= bound && std::abs(point.y()) <= bound;
}

// What of a capture's geometry no screen could have made; empty when it could.
QString geometryFault(const std::optional<Platform::Bitmap>& bitmap, const QRectF& frame,
                      double scale, const QList<CaptureChunkRef>& chunks) {
    // The size checked is in points, not pixels. A null bitmap is skipped, since it has no size to
    // judge.
    if (bitmap && !bitmap->isNull() &&
        !pointSizeAllowed(bitmap->size().width(), bitmap->size().height()))
        return QStringLiteral("the bitmap's size in points is beyond the image limits");
    // A frame of no size is one the capture never had.
    const bool noFrame = frame.width() == 0 && frame.height() == 0;
    // Only a frame with both sides zero counts as unset; one of 100 by 0 is refused. The corner is
    // checked in either case.
    if (!placeAllowed(frame.topLeft()) ||
        (!noFrame && !pointSizeAllowed(frame.width(), frame.height())))
        return QStringLiteral("the frame is beyond the desktop's limits");
    // No scale (0) reads as one pixel a point.
    if (scale != 0 && !(scale > 0 && scale <= Platform::Limits::kMaxScreenScale))
        return QStringLiteral("the scale is beyond what a screen has");
    // Every pointer in the list must be set, as decode() makes sure before calling. A chunk
    // without an image still needs a valid origin.
    for (const auto& chunk : chunks) {
        const Platform::Bitmap image = chunk->image();
        if (!placeAllowed(chunk->origin()) ||
            (!image.isNull() && !pointSizeAllowed(image.size().width(), image.size().height())))
            return QStringLiteral("a region is beyond the image limits");
    }
    return {};
}

} // namespace

// ---- chunks

VistrelImageCaptureChunk::VistrelImageCaptureChunk(const Platform::Bitmap& image,
                                                   const QPointF& origin)
    : m_image(image), m_origin(origin) {}

std::shared_ptr<VistrelImageCaptureChunk>
VistrelImageCaptureChunk::chunk(const Platform::Bitmap& image, const QPointF& origin) {
    return std::make_shared<VistrelImageCaptureChunk>(image, origin);
}

QString VistrelImageCaptureChunk::className() const {
    return QString::fromLatin1(kClassName);
}

// Chunks carry a mutex of their own because they are shared by pointer: captureImages() copies the
// list but not the chunks, so one can be changed while another thread draws it.
Platform::Bitmap VistrelImageCaptureChunk::image() const {
    std::lock_guard lock(m_mutex);
    return m_image;
}

void VistrelImageCaptureChunk::setImage(const Platform::Bitmap& image) {
    std::lock_guard lock(m_mutex);
    m_image = image;
}

QPointF VistrelImageCaptureChunk::origin() const {
    std::lock_guard lock(m_mutex);
    return m_origin;
}

void VistrelImageCaptureChunk::setOrigin(const QPointF& origin) {
    std::lock_guard lock(m_mutex);
    m_origin = origin;
}

// Tells the archiver how to make, fill and write a chunk under its class name. The casts in both
// callbacks rely on the registry passing them only objects of this class.
void VistrelImageCaptureChunk::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<VistrelImageCaptureChunk>(); };
    archiveClass.decode = [](Platform::Object& object, U& coder) {
        auto& chunk = static_cast<VistrelImageCaptureChunk&>(object);
        bool ok = true;
        // An absent image leaves a null bitmap and is accepted; a value of another kind clears
        // `ok` and fails the chunk.
        chunk.m_image = decodeBitmap(coder, kImage, &ok).value_or(Platform::Bitmap());
        chunk.m_origin = coder.decodePoint(kOrigin);
        // `ok` covers only the image. A failure in reading the origin is known to the coder alone,
        // so both are asked.
        return ok && !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& chunk = static_cast<const VistrelImageCaptureChunk&>(object);
        const Platform::Bitmap image = chunk.image();
        // A null image is written as an empty variant, the same form that decodeBitmap() takes to
        // mean no image.
        coder.encodeObject(image.isNull() ? QVariant() : QVariant::fromValue(image), kImage);
        coder.encodePoint(chunk.origin(), kOrigin);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

// ---- image captures

VistrelImageCapture::VistrelImageCapture() = default;

std::shared_ptr<VistrelImageCapture> VistrelImageCapture::create() {
    auto capture = std::make_shared<VistrelImageCapture>();
    capture->setCaptureMetadata(CaptureMetadata::create());
    // The field is set without the lock, here and in the two factories below, because no other
    // thread can have the new object yet.
    capture->m_scale = 1.0;
    return capture;
}

std::shared_ptr<VistrelImageCapture>
VistrelImageCapture::createWithBitmap(const Platform::Bitmap& bitmap) {
    auto capture = create();
    capture->m_capture = bitmap;
    return capture;
}

std::shared_ptr<VistrelImageCapture>
VistrelImageCapture::fromScreenImage(const QImage& pixels, const QRectF& frame, double scale,
                                     std::shared_ptr<CaptureMetadata> metadata) {
    // Zero, negative, infinite and NaN scales become 1, which keeps the division below from giving
    // an infinite or negative size.
    const double factor = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    // 2880 by 1800 pixels at scale 2 become a bitmap of 1440 by 900 points; the pixels themselves
    // are kept.
    auto capture = createWithBitmap(
        Platform::Bitmap(pixels, QSizeF(pixels.width() / factor, pixels.height() / factor)));
    capture->m_frameRect = frame;
    capture->m_scale = factor;
    // create() has already supplied fresh metadata, so a null argument leaves that in place.
    if (metadata)
        capture->setCaptureMetadata(std::move(metadata));
    return capture;
}

QString VistrelImageCapture::className() const {
    return QString::fromLatin1(kClassName);
}

QString VistrelImageCapture::archiveExtension() const {
    return QString::fromLatin1(kArchiveExtension);
}

std::optional<Platform::Bitmap> VistrelImageCapture::capture() const {
    std::lock_guard lock(m_mutex);
    return m_capture;
}

void VistrelImageCapture::setCapture(const std::optional<Platform::Bitmap>& bitmap) {
    std::lock_guard lock(m_mutex);
    m_capture = bitmap;
}

QRectF VistrelImageCapture::frameRect() const {
    std::lock_guard lock(m_mutex);
    return m_frameRect;
}

void VistrelImageCapture::setFrameRect(const QRectF& rect) {
    std::lock_guard lock(m_mutex);
    m_frameRect = rect;
}

QList<CaptureChunkRef> VistrelImageCapture::captureImages() const {
    std::lock_guard lock(m_mutex);
    return m_chunks;
}

void VistrelImageCapture::setCaptureImages(const QList<CaptureChunkRef>& chunks) {
    std::lock_guard lock(m_mutex);
    m_chunks = chunks;
}

// Null chunks are dropped because rendering, encoding and the geometry check dereference each
// entry without testing it. setCaptureImages() takes its list as given, so its callers have to
// keep nulls out themselves.
void VistrelImageCapture::addCaptureImage(const CaptureChunkRef& chunk) {
    std::lock_guard lock(m_mutex);
    if (chunk)
        m_chunks << chunk;
}

double VistrelImageCapture::scale() const {
    return m_scale;
}

void VistrelImageCapture::setScale(double scale) {
    m_scale = scale;
}

double VistrelImageCapture::effectiveScale() const {
    return std::isfinite(m_scale) && m_scale > 0 ? m_scale : 1.0;
}

void VistrelImageCapture::setWebURL(const QString& url) {
    auto metadata = captureMetadata();
    // A capture read from an archive without metadata has none, so it is made on demand. The
    // address is then set on the shared metadata object and is seen by everyone who holds the same
    // pointer.
    if (!metadata) {
        metadata = CaptureMetadata::create();
        setCaptureMetadata(metadata);
    }
    metadata->setWebURL(url);
}

void VistrelImageCapture::recordMetadataFromWindowRecord(
    const std::optional<CaptureWindowRecord>& record) {
    auto metadata = captureMetadata();
    if (!metadata) {
        metadata = CaptureMetadata::create();
        setCaptureMetadata(metadata);
    }
    metadata->readFromWindowRecord(record);
}

Platform::Bitmap VistrelImageCapture::renderImage() const {
    const QVariant downsize = VistrelSharedUserDefaults::standardUserDefaults().objectForKey(
        QString::fromLatin1(keySharedPref_DownsizeRetina));
    // Registered as on: an unset value downsizes.
    return renderImage(!downsize.isValid() || downsize.toBool());
}

Platform::Bitmap VistrelImageCapture::renderImage(bool downsize) const {
    const auto bitmap = capture();
    const QList<CaptureChunkRef> chunks = captureImages();
    // Without a bitmap there is no single full-size picture to return, so a capture made only of
    // chunks is drawn on the canvas below even when no downsizing is asked for.
    if (!downsize && bitmap)
        return *bitmap;
    // A picture of one pixel a point with nothing laid over it is already what the canvas
    // would hold: a full-screen capture is not copied once more for the clipboard.
    if (bitmap && chunks.isEmpty() &&
        bitmap->image().format() == QImage::Format_ARGB32_Premultiplied &&
        bitmap->image().devicePixelRatio() == 1 && QSizeF(bitmap->image().size()) == bitmap->size())
        return *bitmap;
    // The canvas has one pixel a point, rounded up so that a partial row or column isn't cut off:
    // 100.5 by 50 points need 101 by 50 pixels.
    const QSizeF size = bitmap ? bitmap->size() : frameRect().size();
    QImage canvas = VistrelHelpers::bitmapContextWithSize(
        QSizeF(std::ceil(size.width()), std::ceil(size.height())),
        QImage::Format_ARGB32_Premultiplied);
    // A painter can't draw on a null image, so the result is a null bitmap that callers have to
    // expect.
    if (canvas.isNull())
        return {};
    {
        // The inner block ends the painter before the canvas is handed on, since a QImage must not
        // be copied or shared while it is being painted.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Chunk origins are y-up from the lower left; the painter's rows run downwards.
        const double height = canvas.height();
        // The bitmap rests on the lower edge like the chunks. One 100.5 points high starts at row
        // 0.5 of a 101-row canvas, leaving the spare half row at the top.
        if (bitmap)
            painter.drawImage(QRectF(QPointF(0, height - bitmap->size().height()), bitmap->size()),
                              bitmap->image());
        // List order is stacking order: a later chunk covers an earlier one where they overlap.
        for (const auto& chunk : chunks) {
            const Platform::Bitmap image = chunk->image();
            if (image.isNull())
                continue;
            const QPointF origin = chunk->origin();
            const QSizeF points = image.size();
            // On a canvas 100 rows high, a chunk 30 points high with its origin at y 20 starts at
            // row 100 - 20 - 30 = 50 and ends at row 80, which is 20 above the bottom.
            painter.drawImage(
                QRectF(QPointF(origin.x(), height - origin.y() - points.height()), points),
                image.image());
        }
    }
    return Platform::Bitmap(canvas);
}

bool VistrelImageCapture::decode(U& coder) {
    bool ok = true;
    const auto bitmap = decodeBitmap(coder, kCapture, &ok);
    QRectF frame(0, 0, 0, 0);
    const QVariant frameText = coder.decodeObject(kFrameRect);
    if (frameText.isValid()) {
        // The rectangle is stored as text such as "{{10, 20}, {2, 1}}". A missing one leaves the
        // zero frame, which the geometry check accepts as unset, but any other kind or unreadable
        // text ends the read.
        const auto rect = frameText.metaType() == QMetaType::fromType<QString>()
                              ? Platform::BraceStrings::toRect(frameText.toString())
                              : std::nullopt;
        if (!rect) {
            coder.fail(U::WrongKind, QStringLiteral("frameRect is not a rectangle's text"));
            return false;
        }
        frame = *rect;
    }
    const QVariant chunkList = coder.decodeObject(kCaptureImages);
    QList<CaptureChunkRef> chunks;
    if (chunkList.isValid() && !Platform::isList(chunkList))
        ok = false;
    // One item that isn't a chunk refuses the whole capture instead of being left out. It also
    // means that no null pointer gets into the list.
    for (const QVariant& value : Platform::listItems(chunkList)) {
        auto chunk = Platform::objectFromVariantAs<VistrelImageCaptureChunk>(value);
        if (!chunk) {
            ok = false;
            break;
        }
        chunks << chunk;
    }
    const QVariant metadataValue = coder.decodeObject(kCaptureMetadata);
    auto metadata = Platform::objectFromVariantAs<CaptureMetadata>(metadataValue);
    // Missing metadata is allowed and stays null; only a value that is there but has another class
    // is an error.
    if (metadataValue.isValid() && !metadata)
        ok = false;
    const float scale = coder.decodeFloat(kScale);
    // Used for both task lists. An absent key gives an empty list, while a value that is no list,
    // or a list with something that can't be read as a task, clears `ok` through the captured
    // reference.
    const auto tasks = [&](const QString& key) {
        const QVariant value = coder.decodeObject(key);
        if (!value.isValid())
            return CaptureTaskList();
        const auto list = Platform::isList(value)
                              ? CaptureTasks::fromVariantList(Platform::listItems(value))
                              : std::nullopt;
        if (!list)
            ok = false;
        return list.value_or(CaptureTaskList());
    };
    const CaptureTaskList captureTasks = tasks(kCaptureTasks);
    const CaptureTaskList effectTasks = tasks(kCaptureEffectTasks);
    if (!ok) {
        // The coder may already hold a more exact message, for instance from decodeBitmap(), so
        // the general one is added only when there is none.
        if (!coder.hasFailed())
            coder.fail(U::WrongKind,
                       QStringLiteral("An image capture holds values of the wrong kind"));
        return false;
    }
    // Sizes are judged before the capture takes the values, so later code such as renderImage()
    // doesn't get a canvas size beyond the limits from a file.
    if (const QString fault = geometryFault(bitmap, frame, scale, chunks); !fault.isEmpty()) {
        coder.fail(U::ImageTooLarge,
                   QStringLiteral("The image capture cannot be opened: ") + fault);
        return false;
    }
    // Nothing is assigned until the checks above have passed, so a capture refused by them keeps
    // its former content.
    m_capture = bitmap;
    m_frameRect = frame;
    m_chunks = chunks;
    m_scale = scale;
    setCaptureMetadata(metadata);
    setCaptureTasks(captureTasks);
    setCaptureEffectTasks(effectTasks);
    // Failures the coder recorded by itself, such as an unreadable scale, don't show in `ok`. The
    // fields are already filled by then, so a caller must go by the result and drop the object.
    return !coder.hasFailed();
}

void VistrelImageCapture::encode(Platform::KeyedArchiver& coder) const {
    const auto bitmap = capture();
    coder.encodeObject(bitmap ? QVariant::fromValue(*bitmap) : QVariant(), kCapture);
    coder.encodeString(Platform::BraceStrings::fromRect(frameRect()), kFrameRect);
    const QList<CaptureChunkRef> chunks = captureImages();
    // Empty lists are left out altogether, here and for both kinds of tasks below; decode() reads
    // the missing key as an empty list.
    if (!chunks.isEmpty()) {
        QVariantList values;
        for (const auto& chunk : chunks)
            values << Platform::toVariant(chunk);
        coder.encodeObject(values, kCaptureImages);
    }
    const auto metadata = captureMetadata();
    coder.encodeObject(metadata ? Platform::toVariant(metadata) : QVariant(), kCaptureMetadata);
    // The archive keeps 32 bits, so 1, 1.5 and 2 come back exactly, while a scale like 1.1 returns
    // slightly changed.
    coder.encodeFloat(float(m_scale), kScale);
    const CaptureTaskList tasks = captureTasks();
    if (!tasks.isEmpty())
        coder.encodeObject(CaptureTasks::toVariantList(tasks), kCaptureTasks);
    const CaptureTaskList effects = captureEffectTasks();
    if (!effects.isEmpty())
        coder.encodeObject(CaptureTasks::toVariantList(effects), kCaptureEffectTasks);
}

// New objects start from the default constructor, not from create(), so values missing in an
// archive stay unset and aren't replaced by fresh metadata or a scale of 1.
void VistrelImageCapture::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<VistrelImageCapture>(); };
    archiveClass.decode = [](Platform::Object& object, U& coder) {
        return static_cast<VistrelImageCapture&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const VistrelImageCapture&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
