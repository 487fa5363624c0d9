/*
 * Drives one screen recording at a time on top of an engine recorder, from choosing the output
 * file to stopping or discarding it. A caller may pick a folder, then must prepare with an area,
 * scale and audio choices before starting, because starting without a prepared recorder does
 * nothing and still returns true. Preparing turns the arguments into capture options, obtains a
 * desktop share under Wayland, and replaces the previous engine recorder together with its error
 * handler and sample handler. Mute choices are kept here as well as in the sample handler, so they
 * carry over to each recorder built. The capture rectangle and the microphone ID are guarded by a
 * mutex.
 */
#include "VistrelRecorder/RealTimeRecorder.h"

#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalScreenCast.h"
#include "VistrelRecorder/VistrelRecorderBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <unistd.h>

namespace {
constexpr const char* kDomain = "VistrelRecorder";
constexpr const char* kStrings = "VistrelRecorder";

QString temporaryFolder() {
    return Platform::Paths::temporaryDirectory();
}

bool invalid(Platform::Error* error, int code, const QString& message) {
    return Platform::fail(error, kDomain, code, message);
}
} // namespace

// Until a folder is set, the movie goes to the temporary folder under a name taken from the time
// of construction.
RealTimeRecorder::RealTimeRecorder() {
    // The last microphone the platform lists wins.
    const QString word = Platform::tr(kStrings, QStringLiteral("Microphone"));
    for (const CaptureDevice& device :
         DeviceSource::shared().devices(DeviceSource::MediaType::Audio)) {
        // The match is on the translated word and on exact case, so with no matching device the ID
        // keeps its initial value.
        if (device.localizedName.contains(word, Qt::CaseSensitive))
            m_audioDeviceID = device.uniqueID;
    }
    m_filePath = QDir(temporaryFolder()).filePath(currentDateString() + QStringLiteral(".mp4"));
}

// The error handler holds a shared reference to the recorder, so it goes first; the second reset
// then drops the last reference held by this object.
RealTimeRecorder::~RealTimeRecorder() {
    m_errorHandler.reset();
    m_recorder.reset();
}

QString RealTimeRecorder::currentDateString() {
    const QString format = Platform::tr(kStrings, QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // The C locale keeps digits and names independent of the user's locale, though the pattern
    // itself comes from the string table. With the pattern used as the key, seven seconds past
    // 9:05 ends in "_09-05-07".
    return QLocale::c().toString(QDateTime::currentDateTime(), format);
}

// On failure the previous path stays in force. Error 1 means an empty name or no such folder,
// error 2 a folder without the needed rights.
bool RealTimeRecorder::setDirectoryURL(const QString& folder, Platform::Error* error) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return invalid(error, 1,
                       QStringLiteral("The output folder \"%1\" does not exist").arg(folder));
    // Creating a file in a folder takes both the write and the search permission, hence the two
    // flags.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return invalid(error, 2,
                       QStringLiteral("The output folder \"%1\" is not writable").arg(folder));
    const QString path = QDir(folder).filePath(currentDateString() + QStringLiteral(".mp4"));
    m_filePath = FileNameIncrementor().increment(path);
    // The new path has not been written by this object yet, so cancelRecording must not delete
    // whatever may turn up there.
    m_wroteOutput = false;
    return true;
}

// Supplies the defaults that prepareRecording then overrides, among them the cursor, the scale and
// the audio settings. The output path is read here, so m_filePath must be final before the call.
KRVCapture::CaptureOptions RealTimeRecorder::baseCaptureOptions() const {
    KRVCapture::CaptureOptions options;
    options.screenCaptureMode = 1;
    options.metaDataCaptureMode = 1;
    options.videoCodec = "avc1";
    options.outputPath = m_filePath.toStdString();
    options.cursorCaptureMode = 1;
    options.cursorCaptureFlag = true;
    options.tempFolderPath = temporaryFolder().toStdString();
    options.frameRate = m_fps;
    // The program that started the recorder, the capture helper, shows the recording's
    // controls: they stay out of the movie.
    options.leftOutProcess = ::getppid();
    return options;
}

bool RealTimeRecorder::prepareRecording(const QRectF& rect, std::optional<double> scaleValue,
                                        const QString& audioID, bool captureCursor, bool muted,
                                        bool systemAudioEnabled, bool systemAudioAvailable,
                                        Platform::Error* error) {
    // Checked before anything changes, so a bad call leaves the recorder as it was.
    if (!(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(rect.x()) ||
        !std::isfinite(rect.y()) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return invalid(error, 11,
                       QStringLiteral("The recording area {{%1, %2}, {%3, %4}} has no size")
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height()));
    // A missing scale becomes 0 and is refused below. The check runs on the narrowed value: 1e-60
    // is positive as a double but turns into 0 as a float, so it is refused too.
    const float scale = float(scaleValue.value_or(0));
    if (!(scale > 0) || !std::isfinite(scale))
        return invalid(
            error, 12,
            QStringLiteral("The recording scale %1 is not a positive number").arg(double(scale)));
    const QRect native = Platform::Screens::toNativePixels(rect);
    // Touching one screen is enough: an area that hangs partly off the desktop passes. Both sides
    // are compared in native pixels.
    bool onScreen = false;
    for (const Platform::ScreenInfo& screen : Platform::Screens::all())
        onScreen = onScreen || Platform::Screens::toNativePixels(screen.frame).intersects(native);
    if (!onScreen)
        return invalid(error, 13, QStringLiteral("The recording area lies on no screen"));
    const QFileInfo output(m_filePath);
    if (!output.dir().exists() ||
        ::access(QFile::encodeName(output.path()).constData(), W_OK | X_OK) != 0)
        return invalid(
            error, 2,
            QStringLiteral("The output folder \"%1\" is not writable").arg(output.path()));
    // A file that appeared under our name since the folder was set is someone else's.
    if (!m_wroteOutput && FileNameIncrementor::defaultFileExists(m_filePath))
        m_filePath = FileNameIncrementor().increment(m_filePath);
    // Under Wayland the desktop shares the screen only when the person agrees; a refusal
    // leaves the recorder as it was, with nothing written.
    const bool wayland = Platform::Display::DisplayServer::detect() ==
                         Platform::Display::DisplayServer::Kind::Wayland;
    // A share the desktop ended is not shared again by it: a new session asks anew.
    const bool shared = m_screenCast && !m_screenCast->closedByDesktop() &&
                        !(m_recorder && m_recorder->shareEnded());
    // The cursor choice is part of the share request, so a live share is reused only if that
    // choice is unchanged. Going from a hidden to a visible cursor therefore starts a new session.
    if (wayland && (!shared || m_screenCastCursor != captureCursor) &&
        !startScreenCast(captureCursor, error))
        return false;

    // The rectangle and the device ID are stored under separate locks, so a reader on another
    // thread may briefly see the new area with the old microphone.
    setCaptureRect(rect);
    {
        std::lock_guard lock(m_mutex);
        m_audioDeviceID = audioID;
    }
    m_muted = muted;
    KRVCapture::CaptureOptions options = baseCaptureOptions();
    // The size loses its fraction while the origin keeps it: a width of 640.9 is passed on as 640,
    // an x of 10.5 stays 10.5.
    options.regionWidth = std::int32_t(std::trunc(rect.width()));
    options.regionHeight = std::int32_t(std::trunc(rect.height()));
    options.regionOriginX = rect.x();
    options.regionOriginY = rect.y();
    options.cursorCaptureMode = captureCursor ? 1 : 0;
    options.cursorCaptureFlag = captureCursor;
    options.scale = scale;
    options.tempFolderPath = temporaryFolder().toStdString();
    options.screenScale = Platform::Screens::uniformScale();
    options.nativeRect = native;
    if (wayland)
        options.screenCast = m_screenCast;
    if (!audioID.isEmpty()) {
        options.audioDeviceUniqueID = audioID.toStdString();
        options.audioSampleRate = 44100;
        options.audioBitsPerChannel = 16;
        options.audioChannels = 1;
    } else {
        options.audioDeviceUniqueID.clear();
        options.audioCaptureMode = 0;
    }
    m_systemAudioEnabled = systemAudioEnabled;
    // Must follow the microphone branch, since it replaces the mode 0 set there when no microphone
    // was chosen. Availability decides whether system audio is captured; the enabled flag only
    // mutes it, which is why it can be switched later without a new recorder.
    if (systemAudioAvailable) {
        options.audioCaptureMode = 2;
        options.systemAudioComponent = true;
    }
    // The old recorder is stopped and let go before the new one is built. m_handler is a plain
    // pointer obtained along with that recorder, so it is cleared at the same time.
    if (m_recorder) {
        if (m_recorder->state() == KRVCapture::Recorder::Recording ||
            m_recorder->state() == KRVCapture::Recorder::Paused)
            m_recorder->stopRecording();
        m_errorHandler.reset();
        m_recorder.reset();
        m_handler = nullptr;
    }
    if (!createAndPrepareRecorder(options, error))
        return false;
    // System audio held elsewhere matters only if it was wanted. If it was not, the recorder is
    // rebuilt with capture mode 0; if it was, the busy state stands and the call still returns
    // true.
    if (m_recorder->state() == KRVCapture::Recorder::SystemAudioInUse && !m_systemAudioEnabled) {
        m_recorder->stopRecording();
        options.audioCaptureMode = 0;
        return createAndPrepareRecorder(options, error);
    }
    return true;
}

// The old share is dropped before the new request. After a failure m_screenCast stays empty, so
// the next preparation under Wayland asks again, and m_screenCastCursor changes only on success.
bool RealTimeRecorder::startScreenCast(bool captureCursor, Platform::Error* error) {
    m_screenCast.reset();
    Platform::Display::PortalScreenCast::Request request;
    request.cursorWanted = captureCursor;
    std::unique_ptr<Platform::Display::ScreenCastSession> session =
        Platform::Display::PortalScreenCast::startRemembered(
            request, QString::fromLatin1(kScreenCastRestoreTokenKey), error);
    if (!session)
        return false;
    m_screenCast = std::move(session);
    m_screenCastCursor = captureCursor;
    return true;
}

// On success the recorder, its handler and its observer are all set; on failure all three are
// empty. The mute states are applied before the engine prepares.
bool RealTimeRecorder::createAndPrepareRecorder(const KRVCapture::CaptureOptions& options,
                                                Platform::Error* error) {
    VistrelVideoCaptureHandler* handler = nullptr;
    auto recorder = VistrelRecorderBuilder::buildMeAVistrelRecorder(options, &handler, error);
    m_errorHandler.reset();
    m_recorder = std::move(recorder);
    m_handler = m_recorder ? handler : nullptr;
    if (!m_recorder)
        return false;
    m_handler->setMute(m_muted);
    m_handler->setSystemAudioMute(!m_systemAudioEnabled);
    // The recorder keeps its observer weakly, so m_errorHandler is what keeps it alive. It is
    // attached before preparing so that state changes during preparation reach it.
    m_errorHandler = KRVCaptureErrorHandler::create(m_recorder);
    m_recorder->attachObserver(m_errorHandler);
    if (!m_recorder->prepareRecording(error)) {
        m_errorHandler.reset();
        m_recorder.reset();
        m_handler = nullptr;
        return false;
    }
    // Remembers that the file is ours once it exists after a successful preparation. The flag
    // stays set through later preparations on the same path, which lets them reuse the name
    // instead of incrementing it.
    m_wroteOutput = m_wroteOutput || QFileInfo::exists(m_filePath);
    return true;
}

bool RealTimeRecorder::startRecording(Platform::Error* error) {
    if (!m_recorder)
        return true;
    return m_recorder->startRecording(error);
}

bool RealTimeRecorder::stopRecording(Platform::Error* error) {
    if (!m_recorder)
        return true;
    // Also after the engine stopped on its own (a write error): the file is finished here.
    return m_recorder->stopRecording(error);
}

// Stops first, so the engine has finished with the file before it is removed. Clearing the flag
// afterwards keeps a second cancel from deleting a file that has since taken the name.
void RealTimeRecorder::cancelRecording() {
    if (m_recorder)
        stopRecording();
    // Only a file this process wrote: never one that was there before or is someone else's.
    if (m_wroteOutput && QFileInfo::exists(m_filePath))
        QFile::remove(m_filePath);
    m_wroteOutput = false;
}

// Having no recorder or being paused already counts as success; false means that the engine threw,
// which is logged and goes no further.
bool RealTimeRecorder::pauseRecording() {
    if (!m_recorder || paused())
        return true;
    try {
        m_recorder->pauseRecording();
    } catch (...) {
        Platform::log("The recording could not be paused");
        return false;
    }
    return true;
}

void RealTimeRecorder::resumeRecording() {
    if (m_recorder && paused())
        m_recorder->unpauseRecording();
}

// Without a handler the choice is only remembered. prepareRecording overwrites it with its own
// argument, so a value set before that call does not last.
void RealTimeRecorder::setMuted(bool muted) {
    m_muted = muted;
    if (m_handler)
        m_handler->setMute(muted);
}

void RealTimeRecorder::mute() {
    if (!m_muted)
        setMuted(true);
}

void RealTimeRecorder::unmute() {
    if (m_muted)
        setMuted(false);
}

void RealTimeRecorder::setSystemAudioEnabled(bool enabled) {
    m_systemAudioEnabled = enabled;
    // The handler takes the opposite sense: enabled true is passed on as mute false.
    if (m_handler)
        m_handler->setSystemAudioMute(!enabled);
}

bool RealTimeRecorder::isRecording() const {
    return m_recorder && m_recorder->state() == KRVCapture::Recorder::Recording;
}

bool RealTimeRecorder::paused() const {
    return m_recorder && m_recorder->state() == KRVCapture::Recorder::Paused;
}

double RealTimeRecorder::duration() const {
    return m_recorder ? m_recorder->elapsedTime() : 0;
}

// kNoLevel stands for having no reading, either because nothing is prepared or because the
// recording is paused.
double RealTimeRecorder::peakAudioLevel() const {
    if (!m_handler || paused())
        return kNoLevel;
    return double(m_handler->audioLevel());
}

double RealTimeRecorder::peakSystemAudioLevel() const {
    if (!m_handler || paused())
        return kNoLevel;
    return double(m_handler->systemAudioLevel());
}

QList<CaptureDevice> RealTimeRecorder::audioDevices() const {
    return DeviceSource::shared().devices(DeviceSource::MediaType::Audio);
}

// Returns a copy made under the lock, so the caller's rectangle is not affected by a later
// setCaptureRect.
QRectF RealTimeRecorder::captureRect() const {
    std::lock_guard lock(m_mutex);
    return m_captureRect;
}

void RealTimeRecorder::setCaptureRect(const QRectF& rect) {
    std::lock_guard lock(m_mutex);
    m_captureRect = rect;
}

QString RealTimeRecorder::audioDeviceID() const {
    std::lock_guard lock(m_mutex);
    return m_audioDeviceID;
}
