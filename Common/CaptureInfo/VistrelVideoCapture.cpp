/*
 * Keeps a recorded video as a local path, a frame and a share flag, beside the metadata and tasks
 * it inherits, and reads and writes them as a keyed archive. In memory the video is a plain path,
 * while the archive holds a file URL, so decode() and encode() convert between the two. Decoding
 * checks all the values before it stores the first one. The accessors lock the inherited mutex for
 * one field at a time.
 */
#include "Common/CaptureInfo/VistrelVideoCapture.h"

#include "Common/CaptureInfo/ArchivedURL.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"

namespace {

using U = Platform::KeyedUnarchiver;

// These strings are the archive format and must stay the same for existing files to open. Encoding
// and decoding share them.
const QString kVideoURL = QStringLiteral("vidURL");
const QString kFrame = QStringLiteral("frame");
const QString kCaptureMetadata = QStringLiteral("captureMetadata");
const QString kCaptureTasks = QStringLiteral("captureTasksKey");
const QString kWillShare = QStringLiteral("willShare");

} // namespace

// Adds fresh metadata to what the overload below builds; a capture made from a path alone has null
// metadata until someone sets it.
std::shared_ptr<VistrelVideoCapture> VistrelVideoCapture::create(const QString& videoPath,
                                                                 const QRectF& frame) {
    auto capture = create(videoPath);
    capture->m_frame = frame;
    capture->setCaptureMetadata(CaptureMetadata::create());
    return capture;
}

std::shared_ptr<VistrelVideoCapture> VistrelVideoCapture::create(const QString& videoPath) {
    auto capture = std::make_shared<VistrelVideoCapture>();
    capture->m_videoPath = videoPath;
    capture->m_frame = QRectF(0, 0, 0, 0);
    return capture;
}

QString VistrelVideoCapture::className() const {
    return QString::fromLatin1(kClassName);
}

QString VistrelVideoCapture::archiveExtension() const {
    return QString::fromLatin1(kArchiveExtension);
}

QString VistrelVideoCapture::videoPath() const {
    std::lock_guard lock(m_mutex);
    return m_videoPath;
}

void VistrelVideoCapture::setVideoPath(const QString& path) {
    std::lock_guard lock(m_mutex);
    m_videoPath = path;
}

QRectF VistrelVideoCapture::frame() const {
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void VistrelVideoCapture::setFrame(const QRectF& frame) {
    std::lock_guard lock(m_mutex);
    m_frame = frame;
}

bool VistrelVideoCapture::willShare() const {
    std::lock_guard lock(m_mutex);
    return m_willShare;
}

void VistrelVideoCapture::setWillShare(bool willShare) {
    std::lock_guard lock(m_mutex);
    m_willShare = willShare;
}

bool VistrelVideoCapture::decode(U& coder) {
    const QVariant urlValue = coder.decodeObject(kVideoURL);
    const auto url = Platform::objectFromVariantAs<ArchivedURL>(urlValue);
    // A missing URL is allowed and gives an empty path. A web address is refused here, because
    // toLocalFile() would turn it into an empty path and the mistake would go unnoticed.
    if (urlValue.isValid() && (!url || !url->url().isLocalFile())) {
        coder.fail(U::WrongKind, QStringLiteral("A video capture's vidURL is no file URL"));
        return false;
    }
    const QRectF frame = coder.decodeRect(kFrame);
    const QVariant metadataValue = coder.decodeObject(kCaptureMetadata);
    auto metadata = Platform::objectFromVariantAs<CaptureMetadata>(metadataValue);
    const QVariant taskValue = coder.decodeObject(kCaptureTasks);
    // The optional keeps three cases apart: an absent key leaves an empty list, a good one fills
    // it, and a value that is no task list resets it to nothing, which fails the check below.
    std::optional<CaptureTaskList> tasks = CaptureTaskList();
    if (taskValue.isValid())
        tasks = Platform::isList(taskValue)
                    ? CaptureTasks::fromVariantList(Platform::listItems(taskValue))
                    : std::nullopt;
    const QVariant share = coder.decodeObject(kWillShare);
    // The share flag may be stored as a boolean or as an integer, so 1 reads as true. A missing
    // flag reads as false, and text is refused even if it says "true".
    if ((metadataValue.isValid() && !metadata) || !tasks ||
        (share.isValid() && share.metaType() != QMetaType::fromType<bool>() &&
         share.metaType() != QMetaType::fromType<qlonglong>())) {
        // Keeps the first message where the coder has already failed, since that one names the
        // actual cause.
        if (!coder.hasFailed())
            coder.fail(U::WrongKind,
                       QStringLiteral("A video capture holds values of the wrong kind"));
        return false;
    }
    // Each setter takes the lock for itself, so this function must not hold the mutex here.
    // Another thread could see some fields new and others old, so the capture should be shared
    // only once decoding is done.
    setVideoPath(url ? url->url().toLocalFile() : QString());
    setFrame(frame);
    setWillShare(share.toBool());
    setCaptureMetadata(metadata);
    setCaptureTasks(*tasks);
    // A frame that couldn't be read is noticed only here, after the fields have been set, so the
    // result has to be checked before the capture is used.
    return !coder.hasFailed();
}

void VistrelVideoCapture::encode(Platform::KeyedArchiver& coder) const {
    const QString path = videoPath();
    // An empty path is written as an empty variant, not as a file URL without a path, and matches
    // the case decode() accepts as no video.
    coder.encodeObject(
        path.isEmpty() ? QVariant() : Platform::toVariant(ArchivedURL::fileURL(path)), kVideoURL);
    coder.encodeRect(frame(), kFrame);
    const auto metadata = captureMetadata();
    coder.encodeObject(metadata ? Platform::toVariant(metadata) : QVariant(), kCaptureMetadata);
    const CaptureTaskList tasks = captureTasks();
    // Leaving out an empty list is the counterpart of the empty default in decode().
    if (!tasks.isEmpty())
        coder.encodeObject(CaptureTasks::toVariantList(tasks), kCaptureTasks);
    // Written as an object because decode() reads it with decodeObject(). The flag is stored even
    // when false.
    coder.encodeObject(willShare(), kWillShare);
}

// Links the class name in an archive to this class. It has to run before the first video capture
// is read or written, and the casts rely on getting objects of this class only.
void VistrelVideoCapture::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<VistrelVideoCapture>(); };
    archiveClass.decode = [](Platform::Object& object, U& coder) {
        return static_cast<VistrelVideoCapture&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const VistrelVideoCapture&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
