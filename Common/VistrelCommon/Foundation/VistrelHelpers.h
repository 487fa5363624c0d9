#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace Platform {
class UserDefaults;
}

// Stateless helpers both applications share: the upgrade of preferences from an older major
// version, folders and disk space, browser scripts, durations, the geometry the canvas and its
// tools use and bitmap contexts. Every operation may be called from any thread unless it
// says otherwise.
class VistrelHelpers {
public:
    VistrelHelpers() = delete;

    // Shift-drag: eight directions once the drag is more than 30 points away horizontally or
    // vertically, otherwise horizontal or vertical only; unchanged without the constraint.
    static QPointF adjustCurrentPoint(const QPointF& current, const QPointF& original,
                                      bool shiftKeyConstrain);
    // Along the nearest of eight directions; a diagonal keeps the distance from the origin.
    static QPointF constrainPointTo8Directions(const QPointF& point, const QPointF& origin);
    static QPointF constrainPointToHorizVertical(const QPointF& point, const QPointF& origin);
    // -1 ... 1 to 0.1 ... 8.
    static double zoomForInternalZoomAmount(double amount);

    static QVector<QPointF> movePoints(const QVector<QPointF>& points, const QPointF& by);
    static QVector<QRectF> scaleRects(const QVector<QRectF>& rects, double scale);
    static QRectF scaleRect(const QRectF& rect, double scale);
    static QRectF scaleRect(const QRectF& rect, double byX, double byY);
    static QSizeF scaleSize(const QSizeF& size, double scale);
    static QPointF scalePoint(const QPointF& point, double scale);
    // Each component to the nearest whole number, halves away from zero, in single precision.
    static QPointF integralPoint(const QPointF& point);
    static QSizeF integralSize(const QSizeF& size);
    // The integral origin and size, not the smallest enclosing whole rectangle.
    static QRectF integralRect(const QRectF& rect);
    // The size fitted into the rectangle, aspect kept, never enlarged, centred. A size
    // without area is not scaled, only cut to the rectangle's size.
    static QRectF constrainSize(const QSizeF& size, const QRectF& withinRect);
    static QSizeF constrainSize(const QSizeF& size, const QSizeF& withinSize);
    // y replaced by H - y - height, H the first screen's height cut to a whole number (0
    // without a screen). Main thread only.
    static QRectF flippedRect(const QRectF& rect);
    // The minimum edges inside, the maximum edges outside.
    static bool isPointInAnyRect(const QPointF& point, const QVector<QRectF>& rects);
    static QPointF midpointBetween(const QPointF& a, const QPointF& b);
    // (q - p) over their distance; (0, 0) for two equal points, which have no direction.
    static QPointF parallelUnitVectorFrom(const QPointF& p, const QPointF& q);
    // The starting outline of a new polygon shape: six points, none (empty) unless the
    // rectangle has area.
    static QVector<QPointF> polygonPointsInRect(const QRectF& rect);
    // Width and height each grown by the scale, then cut to the canvas.
    static QRectF expandRectToIncludeBottomRightPoint(const QRectF& rect,
                                                      const QRectF& scaledCanvasRect, double scale);

    // Application, preferences and files.

    // One-time copy of an older major version's own preferences: the newest file of the
    // preferences folder (the own domain's folder) named `plistPrefix` + a version below the
    // current one, read from `bundleID` after the prefix. Runs once per bundle identifier
    // (flag "performedUserDefaultsUpgrade" + bundle identifier) and resets the friendly name.
    static void migratePrefsToLatestMajor(const QString& plistPrefix, const QString& bundleID);
    static void migratePrefsToLatestMajor(const QString& plistPrefix, const QString& bundleID,
                                          Platform::UserDefaults& ownPreferences,
                                          Platform::UserDefaults& sharedStore,
                                          const QString& preferencesFolder);
    // Removes "krvConnectFriendlyName" from the shared store so its default applies again.
    static void resetPrefsForMajorUpgrade();
    static void resetPrefsForMajorUpgrade(Platform::UserDefaults& sharedStore);
    // <application support>/Korvane/Vistrel; not created here.
    static QString vistrelApplicationSupportDirectoryURL();
    // Copies the source's visible top-level items (whole subtrees) into the destination,
    // replacing items of the same name, except those named in `blackList`. True when the
    // source listed at least one item; single failures are not reported.
    static bool copyFolderContents(const QString& source, const QString& destination,
                                   const QStringList& blackList = {});
    // Whether the volume of the shared "Temporary" folder has that many bytes free; a
    // volume whose free space cannot be read has none.
    static bool checkAvailDiskSpaceForRequiredSize(quint64 bytes);
    // The desktop lets no application bring the frontmost one forward with all its windows;
    // false, the request not made.
    static bool foregroundSelf() { return false; }
    // Every feature of the oldest platform version the applications asked for is here.
    static bool runningHighSierraOrLater() { return true; }
    // The script that asks "Google Chrome" or "Safari" (exact names) for its current web
    // address; none for any other name. Kept as text: nothing on this platform runs it.
    static std::optional<QString> applescriptForApplicationNamed(const QString& name);
    // A microphone with that unique id is connected now (asked of the installed DeviceSource).
    static bool verifyAudioDevice(const QString& uniqueID);
    // "downsizeRetina" of the shared store, inverted while Shift is held (read now when
    // the process has a windowing system, else taken as not held).
    static bool userDesiresDownsampling();
    static bool userDesiresDownsampling(bool shiftHeld);
    // ~/Desktop/Vistrel/<name>_<seconds since 1970, six decimals>.tiff; makes the Vistrel
    // folder (not its parents) when missing.
    static QString defaultSavePathForImageName(const QString& name);
    // Debugging aid: writes the image as TIFF to defaultSavePathForImageName(name).
    static bool saveImageForDebugging(const QImage& image, const QString& name = "ciimage");

    // Durations.

    // "mm:ss" below an hour without hour digits, else "h:mm:ss" with at least `hourDigits`
    // hour digits; whole seconds (truncated), digits of the current locale.
    static QString getDurationStringFromSeconds(double seconds, int hourDigits = 0);
    // The media file's duration in seconds; 0 when there is no file, none when the file has
    // no duration that can be read.
    static std::optional<double> videoDurationInSeconds(const QString& path);
    // The duration text of an animated GIF or a movie ("00:00" without a duration).
    static QString stringDurationForVideoURL(const QString& path);

    // Bitmap contexts.

    // A zeroed image to draw into, its rows width x 4 bytes rounded up to 16. Grey and
    // one-bit formats become premultiplied ARGB, indexed ones RGB with the alpha byte
    // skipped; a format that cannot be drawn into falls back to premultiplied ARGB. Null for
    // an empty size or one beyond the image limits.
    static QImage bitmapContextWithSize(const QSizeF& size, QImage::Format format);
};
