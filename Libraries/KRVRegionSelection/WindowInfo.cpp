/*
 * Keeps one window's data behind a mutex and sorts windows by level and owner. Each accessor locks
 * for a single field, so a caller that reads several may mix old and new values, while copy()
 * reads its fields under one lock. The level and owner tests go through the accessors and must not
 * hold the mutex themselves, because it is not recursive. The transparency answer is worked out on
 * first request and then kept.
 */
#include "Libraries/KRVRegionSelection/WindowInfo.h"

#include "Platform/Core/Format.h"

#include <unistd.h>

#include <atomic>

std::shared_ptr<WindowInfo> WindowInfo::copy() const {
    auto other = std::make_shared<WindowInfo>();
    // Only the source needs the lock: no other thread can know the new record yet.
    QMutexLocker lock(&m_mutex);
    other->m_frame = m_frame;
    other->m_windowID = m_windowID;
    other->m_windowLevel = m_windowLevel;
    other->m_ownerPID = m_ownerPID;
    other->m_name = m_name;
    other->m_appName = m_appName;
    other->m_image = m_image;
    other->m_imageUnavailable = m_imageUnavailable;
    return other;
}

QRectF WindowInfo::frame() const {
    QMutexLocker lock(&m_mutex);
    return m_frame;
}
void WindowInfo::setFrame(const QRectF& frame) {
    QMutexLocker lock(&m_mutex);
    m_frame = frame;
}
qint32 WindowInfo::windowID() const {
    QMutexLocker lock(&m_mutex);
    return m_windowID;
}
void WindowInfo::setWindowID(qint32 id) {
    QMutexLocker lock(&m_mutex);
    m_windowID = id;
}
qint32 WindowInfo::windowLevel() const {
    QMutexLocker lock(&m_mutex);
    return m_windowLevel;
}
void WindowInfo::setWindowLevel(qint32 level) {
    QMutexLocker lock(&m_mutex);
    m_windowLevel = level;
}
qint32 WindowInfo::ownerPID() const {
    QMutexLocker lock(&m_mutex);
    return m_ownerPID;
}
void WindowInfo::setOwnerPID(qint32 pid) {
    QMutexLocker lock(&m_mutex);
    m_ownerPID = pid;
}
QString WindowInfo::name() const {
    QMutexLocker lock(&m_mutex);
    return m_name;
}
void WindowInfo::setName(const QString& name) {
    QMutexLocker lock(&m_mutex);
    m_name = name;
}
QString WindowInfo::appName() const {
    QMutexLocker lock(&m_mutex);
    return m_appName;
}
void WindowInfo::setAppName(const QString& name) {
    QMutexLocker lock(&m_mutex);
    m_appName = name;
}
// QImage shares its pixels implicitly, so this copy is cheap under the lock, and a later setImage
// does not change what the caller already holds.
QImage WindowInfo::image() const {
    QMutexLocker lock(&m_mutex);
    return m_image;
}
// The cached transparency answer is not reset here, so the picture must be in place before
// isFullyTransparent is first called. The same holds for the unavailable flag.
void WindowInfo::setImage(const QImage& image) {
    QMutexLocker lock(&m_mutex);
    m_image = image;
}
bool WindowInfo::imageUnavailable() const {
    QMutexLocker lock(&m_mutex);
    return m_imageUnavailable;
}
void WindowInfo::setImageUnavailable(bool unavailable) {
    QMutexLocker lock(&m_mutex);
    m_imageUnavailable = unavailable;
}

bool WindowInfo::hasBeenCheckForFullyTransparent() const {
    QMutexLocker lock(&m_mutex);
    return m_checked;
}

// The samples are read with the mutex held, so a second thread that asks meanwhile waits and then
// gets the cached answer.
bool WindowInfo::isFullyTransparent() {
    QMutexLocker lock(&m_mutex);
    if (!m_checked) {
        m_checked = true;
        // The flag is tested first because a null image would otherwise count as transparent: an
        // unavailable picture gives false, a missing but unmarked one true.
        m_transparent = !m_imageUnavailable && isImageAllTransparent(m_image);
    }
    return m_transparent;
}

bool WindowInfo::isImageAllTransparent(const QImage& image) {
    if (image.isNull())
        return true;
    if (!image.hasAlphaChannel())
        return false;
    // The pixels an 8 x 8 nearest-neighbour reduction would keep, read in place.
    const bool direct = image.format() == QImage::Format_ARGB32_Premultiplied ||
                        image.format() == QImage::Format_ARGB32;
    for (int row = 0; row < 8; ++row) {
        // Takes the middle of each of eight equal bands, rounded down: a height of 100 gives rows
        // 6, 18, 31 and so on to 93. The result stays below the height, and an image one pixel
        // high is read at row 0 each time.
        const int y = int((row + 0.5) * image.height() / 8);
        for (int column = 0; column < 8; ++column) {
            const int x = int((column + 0.5) * image.width() / 8);
            // In the two direct formats a scan line is an array of QRgb with alpha in the same
            // place, premultiplied or not. Other formats have a different layout and need the
            // slower pixel(), which converts.
            const QRgb pixel = direct ? reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]
                                      : image.pixel(x, y);
            if (qAlpha(pixel) != 0)
                return false;
        }
    }
    return true;
}

qint32 WindowInfo::getRunningProcessPID() {
    static std::atomic<qint32> pid{-1};
    // Two threads may both find -1 here and store, which does no harm because they store the same
    // number.
    if (pid.load() == -1)
        pid.store(qint32(getpid()));
    return pid.load();
}

bool WindowInfo::isDock() const {
    const qint32 level = windowLevel();
    return level == 19 || level == 20 || level == 21;
}

bool WindowInfo::isDesktop() const {
    return windowLevel() == kDesktopLevel;
}

bool WindowInfo::isOwnedByCurrentProcess() const {
    return ownerPID() == getRunningProcessPID();
}

bool WindowInfo::isIgnoredWindow() const {
    // Each of the three tests takes and releases the lock by itself.
    return isOwnedByCurrentProcess() || isDesktop() || isDock();
}

bool WindowInfo::isMenu() const {
    return windowLevel() == kMenuLevel;
}

QString WindowInfo::readPlistForKey(const QString&) const {
    return QString(QLatin1String(""));
}

QString WindowInfo::appVersion() const {
    return readPlistForKey(QStringLiteral("CFBundleShortVersionString"));
}

QString WindowInfo::appBuildNumber() const {
    return readPlistForKey(QStringLiteral("CFBundleVersion"));
}

// The four getters lock one after another, so the text may mix values from before and after a
// concurrent change. Taking the mutex around them would deadlock.
QString WindowInfo::description() const {
    return Platform::format(
        QStringLiteral("\nWindow ID: %d\nWindow Level: %d\nWindow Name: %@\nApplication name: %@"),
        windowID(), windowLevel(), name(), appName());
}
