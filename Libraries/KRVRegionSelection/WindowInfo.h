#pragma once

#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QString>

#include <memory>

// One window of the window list as region selection and the capture helper use it: where it
// is (y-up global points), who owns it, its level, its names and its picture. Fields are
// guarded so a worker may read a record while the main thread holds the list.
class WindowInfo {
public:
    // Levels with a meaning here (see Platform::Display::WindowLevels for how X windows get them).
    static constexpr qint32 kDesktopLevel = -2147483623;
    static constexpr qint32 kMenuLevel = 101;

    WindowInfo() = default;
    WindowInfo(const WindowInfo&) = delete;
    WindowInfo& operator=(const WindowInfo&) = delete;

    // A new record with the same fields and an untested transparency cache.
    std::shared_ptr<WindowInfo> copy() const;

    QRectF frame() const;
    void setFrame(const QRectF& frame);
    qint32 windowID() const;
    void setWindowID(qint32 id);
    qint32 windowLevel() const;
    void setWindowLevel(qint32 level);
    qint32 ownerPID() const;
    void setOwnerPID(qint32 pid);
    QString name() const;
    void setName(const QString& name);
    QString appName() const;
    void setAppName(const QString& name);
    QImage image() const;
    void setImage(const QImage& image);

    // The image pass found no picture for this window (it went away, or its pixels cannot
    // be read). Such a record is not "fully transparent": callers report a failed capture
    // instead of dropping the window as invisible.
    bool imageUnavailable() const;
    void setImageUnavailable(bool unavailable);

    bool hasBeenCheckForFullyTransparent() const;
    // Tested once and cached. A record without an image counts as transparent, unless the
    // image pass marked its image unavailable.
    bool isFullyTransparent();
    // No visible pixel among 64 samples on an 8 x 8 grid; a null image counts as transparent.
    static bool isImageAllTransparent(const QImage& image);

    static qint32 getRunningProcessPID();
    bool isDock() const;
    bool isDesktop() const;
    bool isOwnedByCurrentProcess() const;
    bool isIgnoredWindow() const;
    bool isMenu() const;

    // Owners have no bundles here, so there is no version to read: always the empty string.
    QString readPlistForKey(const QString& key) const;
    QString appVersion() const;
    QString appBuildNumber() const;

    // For debug logging only: it holds the window's title.
    QString description() const;

private:
    mutable QMutex m_mutex;
    QRectF m_frame;
    qint32 m_windowID = 0;
    qint32 m_windowLevel = 0;
    qint32 m_ownerPID = 0;
    QString m_name;
    QString m_appName;
    QImage m_image;
    bool m_imageUnavailable = false;
    bool m_checked = false;
    bool m_transparent = false;
};

using WindowInfoRef = std::shared_ptr<WindowInfo>;
