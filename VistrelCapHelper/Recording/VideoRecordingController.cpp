/*
 * Runs a screen recording from the chosen rectangle to its end: it shows the countdown and the
 * controls, launches a separate recorder process and drives it over a link. The countdown and the
 * launch run side by side, and the recording begins when both are done. The flags m_announced,
 * m_prepared, m_started and m_ended hold how far it has come, and videoCaptureRect() clears them
 * for a new run. Stop, cancel, restart, failure and a recorder that dies each lead to one report
 * to the listener, because m_ended lets the first ending win.
 */
#include "VistrelCapHelper/Recording/VideoRecordingController.h"

#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/OutOfSpace.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Ipc/ServerNames.h"
#include "VistrelCapHelper/Recording/DBusRecorderLink.h"
#include "VistrelCapHelper/Recording/UnfinishedRecordings.h"

#include <QFileInfo>

#include <utility>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

// An object whose callback may be running goes at the next turn of the main queue.
template <typename T> void retire(std::unique_ptr<T>& owned) {
    if (!owned)
        return;
    // The block below must be copyable, which a block holding a unique pointer is not, hence the
    // shared one. `owned` is null from here on, so callers see the object as gone while it lives
    // on until the empty block is dropped.
    std::shared_ptr<T> held(owned.release());
    Platform::DispatchQueue::main()->async([held] {});
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

QString VideoRecordingController::failedTitle() {
    return localized("Video Capture Failed");
}

QString VideoRecordingController::unknownErrorText() {
    return localized("An unknown error occurred.");
}

QString VideoRecordingController::timeoutTitle() {
    return localized("Vistrel could not start the recording");
}

QString VideoRecordingController::timeoutText() {
    return localized(
        "Try restarting the recording. If the issue continues, please restart your computer.");
}

// Null options become default ones, so m_options is used without a check from here on. Empty
// entries of the environment fall back to the real source, such as all screens or the system
// clock, or are gone without, as with makeCountdown and makeControls.
VideoRecordingController::VideoRecordingController(VideoRecordingListener* listener,
                                                   std::shared_ptr<CaptureOptions> options,
                                                   Environment environment)
    : m_listener(listener),
      m_options(options ? std::move(options) : std::make_shared<CaptureOptions>()),
      m_environment(std::move(environment)) {
    m_screens = m_environment.screens.isEmpty() ? Platform::Screens::all() : m_environment.screens;
    if (m_environment.directory.isEmpty())
        m_environment.directory = URLVistrelDirectories::vistrelSharedTemporaryURL();
    // The callbacks hold a weak pointer to m_alive, which expires with this object: one that comes
    // later returns before it touches `this`.
    const std::weak_ptr<bool> alive = m_alive;
    m_muteObserver = shared().addObserver(
        key(keySharedPref_MuteAudio), [this, alive](const Platform::UserDefaults::Change& change) {
            if (alive.expired())
                return;
            const bool muted = change.newValue.toBool();
            // The recorder is told first; if it does not answer, the recording fails here and the
            // change is not posted. Before there is a connection nobody needs telling, as
            // connectToVistrelRecorder() reads the setting itself when it prepares the recorder.
            if (connected() && !m_link->setMuted(muted))
                return lostRecorder();
            auto& center = Platform::NotificationCenter::defaultCenter();
            center.post(AudioDeviceListController::kVistrelMuteChangedNotification, nullptr,
                        {{key(keySharedPref_MuteAudio), muted}});
            center.post(QStringLiteral("audioMuteStatusChanged"), nullptr,
                        {{QStringLiteral("audioMuteStatusChangedValue"), muted}});
        });
    m_systemAudioObserver = shared().addObserver(
        key(keySharedPref_SystemAudioEnabled),
        [this, alive](const Platform::UserDefaults::Change& change) {
            if (alive.expired())
                return;
            const bool enabled = change.newValue.toBool();
            const bool installed = m_environment.systemAudioInstalled
                                       ? m_environment.systemAudioInstalled()
                                       : DeviceSource::shared().hasMonitorSource();
            // The recorder hears of the change only where a source of system audio is installed.
            // Without one the setting still changes, and the notifications below still go out.
            if (connected() && installed && !m_link->setSystemAudioEnabled(enabled))
                return lostRecorder();
            auto& center = Platform::NotificationCenter::defaultCenter();
            center.post(QStringLiteral("systemAudioChanged"), nullptr,
                        {{key(keySharedPref_SystemAudioEnabled), enabled}});
            center.post(QStringLiteral("systemAudioStatusChanged"), nullptr,
                        {{QStringLiteral("systemAudioStatusChangedValue"), enabled}});
        });
    m_audioDeviceObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        AudioDeviceListController::kVistrelAudioIDChangedNotification, nullptr,
        [this, alive](const Platform::Notification& note) {
            if (!alive.expired())
                audioDeviceChanged(
                    note.userInfo.value(AudioDeviceListController::kAudioDevice).toString());
        });
}

VideoRecordingController::~VideoRecordingController() {
    // Removed before the rest is taken down, so that a change of microphone no longer reaches
    // audioDeviceChanged().
    m_audioDeviceObserver.remove();
    *m_alive = false;
    if (m_link)
        m_link->terminate();
}

Platform::Clock& VideoRecordingController::clock() const {
    return m_environment.clock ? *m_environment.clock : Platform::Clock::system();
}

// The test before nearly all use of m_link: it covers both no link at all and a link whose
// recorder cannot be reached, so callers need no null check of their own.
bool VideoRecordingController::connected() const {
    return m_link && m_link->isConnected();
}

// The first ending wins: a later failure of the same recording is dropped, so the listener does
// not hear of a failure after a finish or a cancel. m_ended is set before the listener is called,
// as the listener may call back in.
void VideoRecordingController::fail(const QString& reason, const QString& title) {
    if (m_ended)
        return;
    m_ended = true;
    Platform::log(QStringLiteral("Recording failed: %@ %@"), title, reason);
    if (m_listener)
        m_listener->videoRecordingFailed(reason, title);
}

// --- starting -----------------------------------------------------------------------------------

void VideoRecordingController::videoCaptureRect(const QRectF& rect, double scale) {
    // While m_ended is set, stopping, cancelling and failing all return at once, so a new run must
    // clear it first. The other flags would otherwise carry the last run's progress into this one.
    m_ended = false;
    m_saidDiskFull = false;
    m_started = false;
    m_paused = false;
    m_prepared = false;
    m_announced = false;
    m_countedDown = false;
    m_videoRecordingScale = scale > 0 ? scale : 1.0;
    // The options go into the shared settings because the later steps read them there:
    // connectToVistrelRecorder() when it prepares the recorder, and the two level methods at each
    // call.
    shared().setBool(m_options->muted, key(keySharedPref_MuteAudio));
    shared().setBool(m_options->systemAudioEnabled, key(keySharedPref_SystemAudioEnabled));
    // Two forms of the same rectangle are kept. The one given goes to the recorder, the countdown
    // and a restart; the flipped one goes to the marker file and the finished capture.
    m_recordingRect = rect;
    m_cachedCaptureRect = RectHelpers::flippedRect(rect, m_screens);
    Platform::log(QStringLiteral("Recording {{%g, %g}, {%g, %g}} at scale %g"),
                  m_cachedCaptureRect.x(), m_cachedCaptureRect.y(), m_cachedCaptureRect.width(),
                  m_cachedCaptureRect.height(), m_videoRecordingScale);
    // Taken before the countdown and the controls are made, so that neither is in the picture.
    const QImage backdrop =
        m_environment.pictureOfRect ? m_environment.pictureOfRect(rect) : QImage();
    if (m_environment.makeCountdown)
        m_countdown = m_environment.makeCountdown(this, backdrop);
    const QRectF panelFrame =
        m_options->postController ? m_options->postController->windowFrame() : QRectF();
    if (m_environment.makeControls)
        m_controls = m_environment.makeControls(rect, panelFrame, this);
    if (m_controls)
        m_controls->show();
    if (m_countdown) {
        m_countdown->showCentredIn(rect);
        // The numbers count while the recorder starts, so that they show at once and the
        // recording begins as they end; only a recorder still not ready then is waited for,
        // with the dots. Without the numbers the dots wait for it from the start.
        if (shared().boolForKey(key(keySharedPref_ShowVideoCountdown)))
            m_countdown->startCountdownAnimation();
        else
            m_countdown->startWaitingAnimation();
    }
    if (m_options->startWithWebcam && m_controls)
        m_controls->webcamSwitch(true);
    // Starting the recorder holds the main thread for a moment (much longer on a busy
    // machine): the first number is drawn before it.
    const std::weak_ptr<bool> alive = m_alive;
    // This may run well after videoCaptureRect() has returned, once the countdown's window has
    // drawn. A cancel or the end of this controller may have come by then, and no recorder must be
    // started after either.
    const auto launch = [this, alive] {
        if (alive.expired() || m_ended)
            return;
        if (!launchVistrelRecorder()) {
            closeVideoRecordingHUD();
            fail(unknownErrorText(), failedTitle());
        }
    };
    if (m_countdown)
        m_countdown->whenShown(launch);
    else
        launch();
}

// Starts the recorder process and returns without waiting for it; the rest follows from the link's
// events. False means that nothing was started and no timer runs, and telling the person is left
// to the caller.
bool VideoRecordingController::launchVistrelRecorder() {
    m_timeoutTimer.cancel();
    // Set before the launch, so that an announcement arriving during it has a timer to cancel. A
    // timer set afterwards could end a recording whose recorder had already come up.
    m_timeoutTimer = clock().schedule(kLaunchTimeout, [this] { recorderTimeout(); });
    if (m_link)
        m_link->terminate();
    retire(m_link);
    m_link =
        m_environment.makeLink ? m_environment.makeLink() : std::make_unique<DBusRecorderLink>();
    const QStringList arguments{QStringLiteral("-recorderServerConnectionName"),
                                QString::fromLatin1(Platform::ServerNames::kRecorder)};
    // The link can outlive this controller by a turn of the main queue, since it is retired and
    // not deleted at once. So each event checks `alive` before it uses `this`.
    RecorderLink::Events events;
    const std::weak_ptr<bool> alive = m_alive;
    events.announced = [this, alive] {
        if (!alive.expired())
            recorderLaunched();
    };
    events.ended = [this, alive] {
        if (!alive.expired())
            recorderQuit();
    };
    events.systemAudioInUse = [this, alive] {
        if (!alive.expired())
            systemAudioInUse();
    };
    events.diskFull = [this, alive] {
        if (!alive.expired())
            recorderDiskFull();
    };
    events.shareEnded = [this, alive] {
        if (!alive.expired())
            recorderShareEnded();
    };
    if (!m_link->launch(arguments, std::move(events))) {
        m_timeoutTimer.cancel();
        retire(m_link);
        return false;
    }
    return true;
}

// Reached when the recorder did not announce itself in time, or announced itself and then could
// not be prepared within the second time-out that recorderLaunched() allows.
void VideoRecordingController::recorderTimeout() {
    m_timeoutTimer.cancel();
    Platform::log(QStringLiteral("The recorder was not ready in time"));
    quitRecorder();
    fail(timeoutText(), timeoutTitle());
}

// Takes the first announcement of a run and ignores any other. Connecting is tried at once, and a
// failure that did not end the recording is tried again from the countdown's callbacks.
void VideoRecordingController::recorderLaunched() {
    if (m_announced || m_ended)
        return;
    m_announced = true;
    m_timeoutTimer.cancel();
    if (!connectToVistrelRecorder() && !m_ended) {
        // Announced but not reachable: the waiting dots try again, for one more time-out.
        m_timeoutTimer = clock().schedule(kLaunchTimeout, [this] { recorderTimeout(); });
    }
}

// True means that the recorder is connected and prepared. False has two meanings, which callers
// tell apart by m_ended: still clear, the recorder was not reachable yet and a later try may
// succeed; set, the recording has failed and the countdown is gone.
bool VideoRecordingController::connectToVistrelRecorder() {
    if (m_prepared && connected())
        return true;
    if (!m_link)
        return false;
    switch (m_link->connect(QString::fromLatin1(Platform::ServerNames::kRecorder))) {
    case RecorderLink::ConnectResult::NotYet:
        return false;
    case RecorderLink::ConnectResult::Impostor:
        // Another process holds the recorder's name: it is given nothing.
        Platform::log(
            QStringLiteral("The recorder's name belongs to another process; the recording ends"));
        m_timeoutTimer.cancel();
        quitRecorder();
        fail(unknownErrorText(), failedTitle());
        return false;
    case RecorderLink::ConnectResult::Connected:
        break;
    }
    // The folder is set before the recording is prepared. A recorder that does not take it counts
    // as lost, and is not tried again.
    if (!m_link->setDirectoryURL(m_environment.directory)) {
        lostRecorder();
        return false;
    }
    if (shared().boolForKey(QStringLiteral("sendCrashReports")))
        m_link->enableCrashReporting();
    bool muted = shared().boolForKey(key(keySharedPref_MuteAudio));
    const bool systemAudio = shared().boolForKey(key(keySharedPref_SystemAudioEnabled));
    const bool retina = shared().boolForKey(key(keySharedPref_ScaleForRetina));
    const bool installed = m_environment.systemAudioInstalled
                               ? m_environment.systemAudioInstalled()
                               : DeviceSource::shared().hasMonitorSource();
    // With the retina setting on, the movie is scaled down by the screen's factor: at a factor of
    // 2 the recorder gets 0.5, at 1 it gets 1. With the setting off it gets 1 whatever the factor.
    // The division is always defined, as videoCaptureRect() turns a factor of zero or less into 1.
    const double scale = retina ? 1.0 / m_videoRecordingScale : 1.0;
    QString microphone = m_options->audioID;
    const bool authorized =
        m_environment.microphoneAuthorized
            ? m_environment.microphoneAuthorized()
            : DeviceSource::shared().isAuthorized(DeviceSource::MediaType::Audio);
    // Without permission for the microphone the recording goes on without it. Just the local
    // values change, so the person's own choice of device and muting stays in the settings.
    if (!authorized) {
        microphone.clear();
        muted = true;
    }
    Platform::Error prepareError;
    if (!m_link->prepareRecording(m_recordingRect, scale, microphone, m_options->captureCursor,
                                  muted, systemAudio, installed, &prepareError)) {
        // A Wayland desktop that would not share the screen answered the person: what it
        // said, and how to allow it, is theirs to read.
        if (prepareError.domain == QLatin1String(Platform::Display::kDisplayErrorDomain)) {
            Platform::log(QStringLiteral("The desktop did not share the screen: %@"),
                          prepareError.description());
            quitRecorder();
            fail(prepareError.recoverySuggestion.isEmpty()
                     ? prepareError.message
                     : prepareError.message + QLatin1Char(' ') + prepareError.recoverySuggestion,
                 failedTitle());
            return false;
        }
        lostRecorder();
        return false;
    }
    // Set once every step has succeeded. Until then the time-out keeps running and the countdown
    // callbacks may call this method again from the top.
    m_prepared = true;
    m_timeoutTimer.cancel();
    Platform::log(
        QStringLiteral("The recorder is prepared (microphone \"%@\"%@, system audio %@%@)"),
        microphone, muted ? QStringLiteral(" muted") : QString(),
        systemAudio ? QStringLiteral("on") : QStringLiteral("off"),
        installed ? QString() : QStringLiteral(", none offered"));
    // Without a countdown window, or with its numbers already over, the recording starts
    // once the recorder is ready.
    if ((!m_countdown || m_countedDown) && !m_started) {
        const std::weak_ptr<bool> alive = m_alive;
        // Posted to the queue, so that whoever called this method finishes first. The conditions
        // are tested again there, because a cancel or another start may have come in between.
        Platform::DispatchQueue::main()->async([this, alive] {
            if (!alive.expired() && !m_ended && !m_started && (!m_countdown || m_countedDown))
                videoCountdownFinished();
        });
    }
    return true;
}

// --- the countdown ------------------------------------------------------------------------------

void VideoRecordingController::videoCountdownWaitFinished() {
    // Runs at the end of each cycle of the dots, every two seconds, and decides what comes next:
    // another cycle, the numbers, or the start of the recording.
    if (m_ended || !m_countdown)
        return;
    if (m_announced && !m_prepared)
        connectToVistrelRecorder();
    // Tested again because the try above can end the recording, and quitRecorder() then drops the
    // countdown that the lines below use.
    if (m_ended || !m_countdown)
        return;
    if (m_prepared && connected()) {
        // The numbers are skipped if they have already been shown or are switched off; the dots
        // were then the whole wait.
        if (m_countedDown || !shared().boolForKey(key(keySharedPref_ShowVideoCountdown)))
            videoCountdownFinished();
        else
            m_countdown->startCountdownAnimation();
    } else {
        m_countdown->startWaitingAnimation();
    }
}

// The one way into a recording. The numbers take 3 seconds: with a recorder ready after 2, the
// recording starts as they end. With one ready after 4, they end first, m_countedDown is set and
// the dots show; at 4 seconds connectToVistrelRecorder() sees the flag and calls this again.
void VideoRecordingController::videoCountdownFinished() {
    if (m_countdown && !(m_prepared && connected())) {
        // The numbers ended before the recorder was ready: the dots show until it is.
        if (m_announced && !m_prepared)
            connectToVistrelRecorder();
        if (m_ended || !m_countdown)
            return;
        if (!(m_prepared && connected())) {
            m_countedDown = true;
            m_countdown->startWaitingAnimation();
            return;
        }
    }
    m_countedDown = false;
    // The rest waits until the countdown's window is closed and the controls have finished their
    // own change, so that neither is still on the screen when the first picture is taken.
    cleanupCountdown([this] {
        // The recording may have been cancelled or the recorder lost during that wait, so both are
        // tested again.
        if (m_ended || !connected())
            return;
        if (m_listener)
            m_listener->videoRecordingStarted();
        if (!m_link->startRecording())
            return lostRecorder();
        m_started = true;
        // Known now, while the recorder answers: a recorder that dies later leaves the movie
        // so far, which this path finds.
        m_moviePath = m_link->videoPath().value_or(QString());
        UnfinishedRecordings::begin(m_moviePath, m_cachedCaptureRect);
        Platform::log(QStringLiteral("Recording started"));
        // Repeats until a stop, a cancel or the recorder's end cancels it. Should it fire without
        // a working link, checkDiskSpaceTimerCallback() returns at its first test.
        m_freeSpaceTimer = clock().schedule(
            std::chrono::duration_cast<std::chrono::milliseconds>(kFreeSpacePeriod),
            [this] { checkDiskSpaceTimerCallback(); }, true);
        startPolling();
    });
}

// With an empty `then` this just closes the countdown, which is how the ending paths use it.
// Otherwise `then` runs after a short delay, and through the controls where there are any, as they
// may have an animation to finish first.
void VideoRecordingController::cleanupCountdown(std::function<void()> then) {
    if (m_countdown) {
        m_countdown->close();
        // Retired and not deleted, because this often runs inside the countdown's own callback.
        retire(m_countdown);
    }
    if (!then)
        return;
    m_delayed = clock().schedule(kCountdownEndedDelay, [this, then] {
        if (m_controls)
            m_controls->countDownEnded(then);
        else
            then();
    });
}

bool VideoRecordingController::isCountingDown() const {
    return m_countdown && m_countdown->isCountingDown();
}

bool VideoRecordingController::isWaiting() const {
    return m_countdown && m_countdown->isWaiting();
}

// --- while recording ----------------------------------------------------------------------------

void VideoRecordingController::startPolling() {
    const std::weak_ptr<bool> alive = m_alive;
    // True while a question is out, so that a slow recorder is not sent a new one at every tick.
    // Each call of startPolling() makes its own flag, so a reply that did not come before a pause
    // does not block the polling after it.
    auto levelsInFlight = std::make_shared<bool>(false);
    m_levelTimer = clock().schedule(
        kLevelPeriod,
        [this, alive, levelsInFlight] {
            if (!connected() || *levelsInFlight)
                return;
            *levelsInFlight = true;
            m_link->peakLevelsAsync([this, alive, levelsInFlight](std::optional<double> mic,
                                                                  std::optional<double> system) {
                *levelsInFlight = false;
                // Tested after the flag is cleared, as the flag is shared with the callback and
                // outlives the controller, whereas the levels below are members.
                if (alive.expired())
                    return;
                m_microphoneLevel = mic.value_or(kNoLevel);
                m_systemLevel = system.value_or(kNoLevel);
            });
        },
        true);
    auto durationInFlight = std::make_shared<bool>(false);
    m_durationTimer = clock().schedule(
        kDurationPeriod,
        [this, alive, durationInFlight] {
            if (!connected() || *durationInFlight)
                return;
            *durationInFlight = true;
            m_link->durationAsync([this, alive, durationInFlight](std::optional<double> seconds) {
                *durationInFlight = false;
                if (!alive.expired() && seconds)
                    m_duration = *seconds;
            });
        },
        true);
}

void VideoRecordingController::stopPolling() {
    m_levelTimer.cancel();
    m_durationTimer.cancel();
}

// The last length polled, so it can be up to one period old, and zero once the link is gone.
// stopRecording() needs the exact value and asks the recorder instead.
double VideoRecordingController::duration() const {
    return connected() ? m_duration : 0;
}

double VideoRecordingController::peakAudioLevel() const {
    // A level polled before the muting would still be in the member, so the setting is looked at
    // on each call and hides it at once.
    if (!connected() || shared().boolForKey(key(keySharedPref_MuteAudio)))
        return kNoLevel;
    return m_microphoneLevel;
}

double VideoRecordingController::peakSystemAudioLevel() const {
    if (!connected() || !shared().boolForKey(key(keySharedPref_SystemAudioEnabled)))
        return kNoLevel;
    return m_systemLevel;
}

// Asks the recorder itself and takes no answer as no. isVideoRecordingActive() looks at the link
// alone, so it is also true while the recorder is being prepared or is paused.
bool VideoRecordingController::isRecording() {
    return connected() && m_link->isRecording().value_or(false);
}

bool VideoRecordingController::isVideoRecordingActive() const {
    return connected();
}

void VideoRecordingController::checkDiskSpaceTimerCallback() {
    if (!isRecording())
        return;
    const std::optional<QString> movie = m_link->videoPath();
    if (!movie || movie->isEmpty())
        return;
    const qint64 stored = Platform::UserDefaults::standardUserDefaults().integerForKey(
        QStringLiteral("UserPrefMinimumDiskSpace"));
    // A setting that is missing reads as zero, and like a negative one it gives way to the
    // default.
    const qint64 margin = stored > 0 ? stored : kDefaultMinimumDiskSpace;
    const std::optional<qint64> size = m_environment.fileSize ? m_environment.fileSize(*movie)
                                       : QFileInfo::exists(*movie)
                                           ? std::optional<qint64>(QFileInfo(*movie).size())
                                           : std::nullopt;
    // The space needed grows with the movie: with 400 MB written and a margin of 1000 MB, the
    // recording stops once less than 1400 MB are free. A movie file that is not there yet counts
    // as zero, leaving the margin alone.
    const qint64 required = size.value_or(0) + margin;
    const std::optional<qint64> available =
        m_environment.availableSpace
            ? m_environment.availableSpace(m_environment.directory)
            : Platform::FileSystem::availableSpace(m_environment.directory);
    // If the free space cannot be read, the recording goes on.
    if (!available || *available >= required)
        return;
    Platform::log(QStringLiteral("%lld bytes free, %lld needed: the recording stops"), *available,
                  required);
    m_saidDiskFull = true; // here, once the recording is handed over
    // The stop comes before the alert, because the alert is modal: the movie is finished and
    // handed over while the person has yet to answer.
    stopRecording();
    showDiskFullAlert();
}

void VideoRecordingController::recorderDiskFull() {
    // Before the start and after an ending there is no movie to save, so the event is dropped.
    if (!m_started || m_ended)
        return;
    Platform::log(QStringLiteral("The recorder's disk is full: the recording stops"));
    // The stop finds the recorder's reason and says it once the movie so far is handed over.
    stopRecording();
}

void VideoRecordingController::recorderShareEnded() {
    if (!m_started || m_ended)
        return;
    Platform::log(QStringLiteral("The desktop stopped sharing the screen: the recording stops"));
    // Asked before the stop, since the stop lets go of the link and the length could not be had
    // afterwards.
    const bool recorded = connected() && m_link->duration().value_or(0) > 0;
    stopRecording();
    // Said once the movie so far is handed over, as the person would not know why it ended;
    // with nothing recorded the stop is a cancel, as any stop then.
    if (!recorded || !m_ended)
        return;
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Informational;
    // The title says no more than that the capture stopped, so it fits this case too; the text
    // below gives the reason.
    alert.messageText = diskFullTitle();
    alert.informativeText = shareEndedText();
    alert.buttons = {localized("OK")};
    Platform::log(QStringLiteral("Telling: %@ %@"), alert.messageText, alert.informativeText);
    alert.runModal();
}

QString VideoRecordingController::shareEndedText() {
    return localized("The desktop stopped sharing the screen, so the recording ended there. What "
                     "was recorded until then is kept.");
}

void VideoRecordingController::showDiskFullAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = diskFullTitle();
    alert.informativeText = diskFullText();
    alert.buttons = {localized("OK")};
    Platform::log(QStringLiteral("Telling: %@ %@"), alert.messageText, alert.informativeText);
    alert.runModal();
}

QString VideoRecordingController::diskFullTitle() {
    return localized("Video Capture Stopped");
}

QString VideoRecordingController::diskFullText() {
    return localized("You do not have enough free disk space to continue recording. Delete files "
                     "before recording another video capture. ");
}

// `done` gets the number of the button pressed, and is not called at all if this controller has
// gone by then. Callbacks passed in may therefore use `this` without a check of their own.
void VideoRecordingController::alertSheet(const QString& message, const QString& informative,
                                          const QStringList& buttons,
                                          std::function<void(int)> done) {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = buttons;
    Platform::log(QStringLiteral("Asking: %@"), message);
    const std::weak_ptr<bool> alive = m_alive;
    // Without controls there is no window to attach the sheet to, and null is passed.
    alert.beginSheet(m_controls ? m_controls->sheetWindow() : nullptr,
                     [alive, done](int response, bool) {
                         if (!alive.expired())
                             done(response);
                     });
}

void VideoRecordingController::pauseRecordingWithUIAnimationCompletion(
    std::function<void()> completion) {
    if (!connected())
        return;
    const std::optional<bool> paused = m_link->pauseRecording();
    // No answer and the answer false are different cases. Without an answer the recorder is lost;
    // with false it is alive but did not pause, which is handled below.
    if (!paused)
        return lostRecorder();
    m_paused = *paused;
    // The recorder is not asked for levels or length during a pause; resumeAndStartRecording()
    // starts that again.
    stopPolling();
    if (m_listener)
        m_listener->videoRecordingStopped();
    if (m_controls)
        m_controls->displayResumeWithCompletion(std::move(completion));
    else if (completion)
        completion();
    // The recorder goes on recording although the controls now show a pause, so the one way
    // offered is to stop and keep the movie.
    if (!*paused) {
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Pause Failed"),
                                                          QStringLiteral("Video"));
        alertSheet(localized("Vistrel is unable to pause recording"),
                   localized("Recording must close and finalize to avoid loss of video."),
                   {localized("OK")}, [this](int) { stopRecording(); });
    }
}

void VideoRecordingController::pauseRecording() {
    // Counted here and not in the method below, so the pause that cancelRecording() makes for its
    // question is left out of the count.
    ++m_numberOfPauses;
    pauseRecordingWithUIAnimationCompletion({});
}

void VideoRecordingController::resumeRecording() {
    if (!connected())
        return;
    if (m_controls)
        m_controls->enable();
    // Controls that fill the only monitor are made small first, and the recording resumes when
    // that is done. Otherwise it resumes at once.
    if (m_controls && m_controls->isFullscreenOnOneMonitor())
        m_controls->minimizeUI([this] { resumeAndStartRecording(); });
    else
        resumeAndStartRecording();
}

void VideoRecordingController::resumeAndStartRecording() {
    // Tested once more, as the recorder may have gone while the controls were being made small.
    if (!connected())
        return;
    if (!m_link->resumeRecording())
        return lostRecorder();
    m_paused = false;
    startPolling();
    if (m_listener)
        m_listener->videoRecordingStarted();
}

// --- ending -------------------------------------------------------------------------------------

void VideoRecordingController::stopRecording() {
    // Cancelled before anything else, so that the space check cannot ask for a second stop while
    // this one runs.
    m_freeSpaceTimer.cancel();
    if (m_ended)
        return;
    // Before the recorder started there is nothing to keep: a stop is a cancel.
    if (!m_started)
        return actuallyCancelRecording();
    // Read while the recorder still runs, for the log and to tell an empty recording from a real
    // one. No connection gives zero and so takes the cancel path.
    const double recorded = connected() ? m_link->duration().value_or(0) : 0;
    if (recorded <= 0) {
        Platform::log(QStringLiteral("Nothing was recorded: the stop is a cancel"));
        return actuallyCancelRecording();
    }
    stopPolling();
    Platform::Error stopError;
    if (!m_link->stopRecording(&stopError)) {
        // A movie that found no room stopped at its first failed write; the recorder kept what
        // was written before it. Any other failure loses the recorder.
        if (!Platform::isOutOfSpace(stopError))
            return lostRecorder();
        // Must be read before quitRecorder(), which drops the link. If the recorder gives no path,
        // the one noted at the start is used.
        const QString kept = m_link->videoPath().value_or(m_moviePath);
        quitRecorder();
        // Nothing playable was written, so there is no capture to hand over. The marker goes, and
        // the failure itself carries the message about the disk, so no separate alert is needed.
        if (!UnfinishedRecordings::holdsMovie(kept)) {
            UnfinishedRecordings::end(m_moviePath);
            return fail(diskFullText(), diskFullTitle());
        }
        recordDataUse();
        // Takes the old value and sets the flag in one step. False means that nobody has spoken
        // yet, so the alert is shown here. True means that checkDiskSpaceTimerCallback() began
        // this stop and shows the alert itself when it returns, so the person is told once.
        const bool say = !std::exchange(m_saidDiskFull, true);
        handOver(kept, recorded);
        if (say)
            showDiskFullAlert();
        return;
    }
    recordDataUse();
    const QString path = m_link->videoPath().value_or(QString());
    quitRecorder();
    if (path.isEmpty()) {
        closeVideoRecordingHUD();
        return fail(unknownErrorText(), failedTitle());
    }
    handOver(path, recorded);
}

void VideoRecordingController::handOver(const QString& path, double recorded) {
    // Set before the listener is called, so that a stop or cancel it makes in turn is ignored.
    m_ended = true;
    Platform::log(QStringLiteral("Recorded %g s into %@"), recorded, path);
    auto capture = VistrelVideoCapture::create(path, m_cachedCaptureRect);
    if (m_listener)
        m_listener->videoCaptureFinished(capture);
    // Handed over: the pending capture is the movie's record now.
    UnfinishedRecordings::end(path);
    // The marker was made for the path given at the start, while `path` was asked for again at the
    // stop. Should the two differ, both markers go.
    UnfinishedRecordings::end(m_moviePath);
}

// Before the start there is nothing to lose, so no question is asked. A running recording is
// paused first, so that the question does not appear in the movie, and "Resume" takes it up again
// after a short delay.
void VideoRecordingController::cancelRecording() {
    if (isCountingDown() || !m_started)
        return actuallyCancelRecording();
    pauseRecordingWithUIAnimationCompletion([this] {
        alertSheet(localized("Do you want to cancel and delete the current recording?"), QString(),
                   {localized("Delete"), localized("Resume")}, [this](int response) {
                       if (response == Platform::Alert::kFirstButtonReturn)
                           return actuallyCancelRecording();
                       m_delayed = clock().schedule(kResumeDelay, [this] { resumeRecording(); });
                   });
    });
}

void VideoRecordingController::actuallyCancelRecording() {
    if (m_ended)
        return;
    // Ignored while the numbers run, and while the dots wait on a recorder that is ready;
    // a recorder that never became ready can always be given up.
    if (isCountingDown() || (isWaiting() && m_prepared)) {
        Platform::log(QStringLiteral("A cancel during the countdown is ignored"));
        return;
    }
    // The order matters: the recorder is told to cancel while it is still connected, then ended,
    // and m_ended is set before the listener hears of it.
    cancelCurrentRecording();
    // Needed where there was no connection, as cancelCurrentRecording() then returns without doing
    // anything. After a full cancel the link is already null and this finds little left to do.
    quitRecorder();
    m_ended = true;
    Platform::log(QStringLiteral("Recording cancelled"));
    if (m_listener)
        m_listener->videoRecordingCancelled();
}

// Throws the recording away without telling the listener or setting m_ended; both are left to the
// caller.
void VideoRecordingController::cancelCurrentRecording() {
    if (!connected())
        return;
    m_freeSpaceTimer.cancel();
    stopPolling();
    cleanupCountdown({});
    // Must come before quitRecorder(): the recorder is the one that deletes the movie, and it can
    // be asked only while the link stands.
    m_link->cancelRecording();
    quitRecorder();
    // Deleted by the recorder: nothing is left for a later start to offer.
    UnfinishedRecordings::end(m_moviePath);
}

// Before the start no question is asked. Otherwise the recording is paused and the person chooses,
// and unlike the pause for a cancel this one is counted.
void VideoRecordingController::redoRecording() {
    if (isCountingDown() || !m_started)
        return actuallyRedoRecording();
    pauseRecording();
    alertSheet(localized("Do you want to delete and restart the current recording?"), QString(),
               {localized("Restart"), localized("Resume")}, [this](int response) {
                   if (response == Platform::Alert::kFirstButtonReturn)
                       return actuallyRedoRecording();
                   m_delayed = clock().schedule(kResumeDelay, [this] { resumeRecording(); });
               });
}

void VideoRecordingController::actuallyRedoRecording() {
    // Stricter than a cancel: the waiting dots block a restart even if the recorder has not become
    // ready, whereas actuallyCancelRecording() lets such a wait be given up.
    if (m_ended || isCountingDown() || isWaiting()) {
        Platform::log(QStringLiteral("A restart during the countdown is ignored"));
        return;
    }
    cancelCurrentRecording();
    quitRecorder();
    closeVideoRecordingHUD();
    recordDataUse();
    m_ended = true;
    const QRectF rect = m_recordingRect;
    // The listener is called after a delay, with m_ended already set, so what still arrives from
    // the old recorder is not reported as a failure. A restart is told as such, and not also as a
    // cancel.
    m_delayed = clock().schedule(kRestartDelay, [this, rect] {
        if (m_listener)
            m_listener->videoRecordingRestartSelection(rect);
    });
}

// Ends the recorder and closes the countdown and the controls, from any state; with no link it
// just closes the windows. It reports nothing, so each caller must say how the recording ended.
void VideoRecordingController::quitRecorder() {
    m_timeoutTimer.cancel();
    if (m_link) {
        m_link->terminate();
        retire(m_link);
    }
    closeVideoRecordingHUD();
}

void VideoRecordingController::promptToQuitDuringVideoRecording(
    std::function<void(bool quit)> answer) {
    // Not paused: what goes on being recorded while the question is shown is the reason to
    // answer it.
    alertSheet(localized("Do you want to quit Vistrel and delete the current recording?"),
               localized("If you cancel, this message will appear in the recording."),
               {localized("Quit Anyway"), localized("Cancel")}, [this, answer](int response) {
                   const bool quit = response == Platform::Alert::kFirstButtonReturn;
                   // The recording goes on behind the question and may have ended by itself before
                   // the answer. It is then not cancelled as well, but the answer is still passed
                   // on.
                   const bool ending = quit && !m_ended;
                   if (ending) {
                       // Even a countdown gives way: the helper is about to end.
                       cancelCurrentRecording();
                       // Also covers a recorder that is launched but not yet connected, which the
                       // call above leaves alone.
                       quitRecorder();
                       m_ended = true;
                       Platform::log(QStringLiteral("Recording deleted for the quit"));
                   }
                   // The answer may end the capture that owns this controller.
                   const auto reply = answer;
                   if (ending && m_listener)
                       m_listener->videoRecordingCancelled();
                   // Uses the local copies alone, in case the listener's call above has already
                   // let go of this controller.
                   if (reply)
                       reply(quit);
               });
}

// May be called more than once for the same recording, as several endings overlap: each part is
// dropped at the first call, and a later one finds nothing to close.
void VideoRecordingController::closeVideoRecordingHUD() {
    stopPolling();
    cleanupCountdown({});
    if (m_controls) {
        m_controls->hide();
        retire(m_controls);
    }
}

void VideoRecordingController::recorderQuit() {
    // This runs inside an event of the link, so the link is retired and not deleted on the spot.
    // It is not told to terminate, as the recorder has already ended.
    retire(m_link);
    closeVideoRecordingHUD();
    m_freeSpaceTimer.cancel();
    if (!deliverMovieSoFar())
        fail(unknownErrorText(), failedTitle());
}

QString VideoRecordingController::endedEarlyTitle() {
    return localized("The recording ended early");
}

QString VideoRecordingController::endedEarlyText(double seconds) {
    // Written as a negation so that a length that is not a number also gets the text without
    // seconds.
    if (!(seconds > 0))
        return localized("The recorder stopped unexpectedly. What was recorded until then is kept "
                         "as the recording.");
    // Rounded to whole seconds: 12.6 is shown as 13.
    return Platform::format(localized("The recorder stopped unexpectedly. The %@ seconds recorded "
                                      "until then are kept as the recording."),
                            QString::number(seconds, 'f', 0));
}

// Saves what a recorder that died has written. False means that there was nothing to save, or that
// the recording had already ended, and the caller then reports a failure, which fail() drops in
// the second case. The length comes from m_duration, since duration() is zero once the link is
// gone.
bool VideoRecordingController::deliverMovieSoFar() {
    if (!m_started || m_ended)
        return false;
    if (!UnfinishedRecordings::holdsMovie(m_moviePath)) {
        // The file cannot be played, so its marker goes too, or a later start would offer it
        // again.
        UnfinishedRecordings::end(m_moviePath);
        return false;
    }
    m_ended = true;
    // The last length the recorder told; what the movie holds may be a fragment less.
    const double seconds = m_duration;
    Platform::log(QStringLiteral("The recorder ended %g s into the recording; the movie so far "
                                 "is the recording: %@"),
                  seconds, m_moviePath);
    const auto capture = VistrelVideoCapture::create(m_moviePath, m_cachedCaptureRect);
    if (m_listener)
        m_listener->videoCaptureFinished(capture);
    UnfinishedRecordings::end(m_moviePath);
    const QString title = endedEarlyTitle();
    const QString text = endedEarlyText(seconds);
    Platform::log(QStringLiteral("Telling: %@ %@"), title, text);
    // Shown after the capture has ended, whoever owns this controller by then.
    Platform::after(kCountdownEndedDelay, Platform::DispatchQueue::main(), [title, text] {
        Platform::Alert alert;
        alert.messageText = title;
        alert.informativeText = text;
        alert.buttons = {localized("OK")};
        alert.runModal();
    });
    return true;
}

// For a link that no longer answers, as opposed to a recorder known to have ended. The movie is
// not handed over here and its marker is left in place, so leftBehind() can still find it at a
// later start.
void VideoRecordingController::lostRecorder() {
    Platform::log(QStringLiteral("The recorder stopped answering"));
    quitRecorder();
    fail(unknownErrorText(), failedTitle());
}

void VideoRecordingController::systemAudioInUse() {
    if (m_controls)
        m_controls->systemAudioInUse();
    // The controls are told in any case, but the recording ends only if it was asked to record
    // system audio; without that the other program does not disturb it.
    if (!m_options->systemAudioEnabled || m_ended)
        return;
    Platform::log(
        QStringLiteral("System Audio Unavailable: another program has the system's sound"));
    quitRecorder();
    // Set before the listener is told of a cancel. The reason is given separately by the alert,
    // whose block captures nothing and so does not depend on this controller.
    m_ended = true;
    if (m_listener)
        m_listener->videoRecordingCancelled();
    // Shown after the capture has ended, whoever owns this controller by then.
    Platform::after(kCountdownEndedDelay, Platform::DispatchQueue::main(), [] {
        Platform::Alert alert;
        alert.messageText = localized("System Audio Unavailable");
        alert.informativeText =
            localized("Another application is using the Korvane Audio Capture Component. Please "
                      "quit that application and try again.");
        alert.buttons = {localized("OK")};
        alert.runModal();
    });
}

// --- the controls' requests ----------------------------------------------------------------------

void VideoRecordingController::toggleWebcam() {
    if (m_controls)
        m_controls->toggleWebcam();
}

void VideoRecordingController::toggleRecorderHUD() {
    if (!m_controls)
        return;
    if (m_controls->isVisible())
        m_controls->hideRecorderHUD();
    else
        m_controls->showRecorderHUD();
}

bool VideoRecordingController::isRecorderHUDVisible() const {
    return m_controls && m_controls->isVisible();
}

bool VideoRecordingController::isRecordingWebcam() const {
    return m_controls && m_controls->isRecordingWebcam();
}

void VideoRecordingController::webcamSwitched(bool on) {
    // The numbers start again for the new picture, whether the recorder is ready yet or not;
    // the dots go on until it is.
    if (m_countdown && (isCountingDown() || (isWaiting() && m_prepared)) &&
        shared().boolForKey(key(keySharedPref_ShowVideoCountdown))) {
        // Cleared so that the numbers are shown in full again: left set, the next end of the dots
        // would start the recording without them.
        m_countedDown = false;
        m_countdown->restartCountdown();
    }
    // Counts the times the webcam is switched on, and not those it is switched off.
    if (on)
        ++m_numberOfWebcamShows;
}

void VideoRecordingController::recordingWindowSwitched() {
    if (m_listener)
        m_listener->videoRecordingWindowSwitched();
}

void VideoRecordingController::audioDeviceChanged(const QString& deviceID) {
    // The running recording keeps its microphone; the next preparation takes this one.
    m_options->audioID = deviceID;
    // Emptied first, so that a device missing from the list leaves no name behind instead of the
    // name of the one before.
    m_options->audioName.clear();
    for (const CaptureDevice& device :
         DeviceSource::shared().devices(DeviceSource::MediaType::Audio))
        if (device.uniqueID == deviceID)
            m_options->audioName = device.localizedName;
    // Written only if it differs, so news of the device already stored leaves the settings alone.
    if (shared().stringForKey(AudioDeviceListController::kAudioDevice) != deviceID)
        shared().setObject(deviceID, AudioDeviceListController::kAudioDevice);
}

// Adds the two counts to the usage data as ranges and not as exact numbers: no pauses give "Video
// Pauses 0", two give "Video Pauses 1-2" and five give "Video Pauses 3+".
void VideoRecordingController::recordDataUse() {
    const auto bucket = [](int count) {
        return count <= 0   ? QStringLiteral("0")
               : count <= 2 ? QStringLiteral("1-2")
                            : QStringLiteral("3+");
    };
    auto& collector = DataCollector::sharedDataCollector();
    collector.incrementKey(QStringLiteral("Webcam Toggles ") + bucket(m_numberOfWebcamShows),
                           QStringLiteral("Capture"));
    collector.incrementKey(QStringLiteral("Video Pauses ") + bucket(m_numberOfPauses),
                           QStringLiteral("Capture"));
    // Back to zero, so that a restarted recording is counted by itself.
    m_numberOfWebcamShows = 0;
    m_numberOfPauses = 0;
}
