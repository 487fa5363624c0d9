/*
 * Puts one real-time recorder behind a named remote object and ties it to sleep, wake and program
 * exit. startServer pairs the selectors with small handlers that unpack their arguments, call the
 * recorder and turn the result into an answer or a failure; the server is kept only once its name
 * is registered. The sleep and wake handlers share m_didSleepPause, so a wake resumes only what a
 * sleep paused. finishForExit is the last step, closing a recording that is still open when the
 * process ends.
 */
#include "VistrelRecorder/RecorderController.h"

#include "Common/VistrelCommon/Diagnostics/CrashReports.h"
#include "Common/VistrelLink/RecorderOperations.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/SleepWakeSource.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "Platform/Ipc/ServerNames.h"

#include <QVariant>

namespace {

namespace Ops = RecorderOperations;
using Handler = Platform::RemoteObjectServer::Handler;
constexpr const char* kDomain = "VistrelRecorder";

// A handler has two kinds of answer: an optional that holds a QVariant is success, even when that
// variant is invalid, and an empty optional is failure. This is the success with nothing to
// return.
std::optional<QVariant> none() {
    return QVariant();
}

// On false the answer is an empty optional. The reason travels separately, in the Platform::Error
// that the handler passed on to the recorder.
std::optional<QVariant> orError(bool ok) {
    if (ok)
        return QVariant();
    return std::nullopt;
}

} // namespace

// The initialiser of a function-local static runs once, even with several threads calling, so
// later calls return without touching the defaults again.
void RecorderController::registerDefaults() {
    static const bool registered = [] {
        Platform::UserDefaults::standardUserDefaults().registerDefaults(
            {{QString::fromLatin1(kDefaultsKey),
              QString::fromLatin1(Platform::ServerNames::kRecorderDefault)}});
        return true;
    }();
    (void)registered;
}

RecorderController::RecorderController()
    : m_realTimeRecorder(std::make_unique<RealTimeRecorder>()) {
    registerDefaults();
}

// The sleep observer holds `this`, so its token goes first. The connection is null when
// startServer never succeeded. Members are then destroyed in reverse order of declaration, so the
// server, whose handlers hold a raw pointer to the recorder, goes before the recorder does.
RecorderController::~RecorderController() {
    m_sleepToken.remove();
    if (m_recorderConnection)
        m_recorderConnection->unregister();
}

void RecorderController::enableCrashReporting() {
    // Reports are written beside the other programs' and never sent.
    CrashReports::installHandler(QStringLiteral("VistrelRecorder"));
}

bool RecorderController::startServer(const QString& name, std::optional<qint64> allowedCaller,
                                     Platform::Error* error) {
    // Built in a local first: if registering the name fails, this server is dropped and
    // m_recorderConnection stays as it was.
    auto server = std::make_unique<Platform::RemoteObjectServer>(
        QString::fromLatin1(VistrelProcesses::kRecorderProtocol));
    // The restriction is set before the name is registered, so it is in place before a caller can
    // find the object.
    if (allowedCaller)
        server->setAllowedCallerProcess(*allowedCaller);
    // The handlers capture this plain pointer. It stays valid because the controller owns the
    // recorder and never replaces it.
    RealTimeRecorder* r = m_realTimeRecorder.get();
    std::map<QString, Handler> handlers{
        {Ops::prepareRecording.selector,
         [r](const QVariantList& a, Platform::Error* e) -> std::optional<QVariant> {
             // QList::value gives an invalid variant for an index past the end, so a short
             // argument list reads as false or an empty string rather than out of bounds.
             const auto rect = Ops::rectFromArgument(a.value(0));
             if (!rect)
                 return Platform::fail(e, kDomain, 20,
                                       QStringLiteral("The recording area is not a rectangle")),
                        std::nullopt;
             // An invalid variant leaves the scale empty, which keeps "no scale given" apart from
             // a scale of 0 up to the recorder's own call.
             std::optional<double> scale;
             if (a.value(1).isValid())
                 scale = a.value(1).toDouble();
             return orError(r->prepareRecording(*rect, scale, a.value(2).toString(),
                                                a.value(3).toBool(), a.value(4).toBool(),
                                                a.value(5).toBool(), a.value(6).toBool(), e));
         }},
        {Ops::startRecording.selector,
         [r](const QVariantList&, Platform::Error* e) { return orError(r->startRecording(e)); }},
        {Ops::stopRecording.selector,
         [r](const QVariantList&, Platform::Error* e) { return orError(r->stopRecording(e)); }},
        {Ops::cancelRecording.selector,
         [r](const QVariantList&, Platform::Error*) { return r->cancelRecording(), none(); }},
        {Ops::pauseRecording.selector,
         [r](const QVariantList&, Platform::Error*) {
             // Wrapped as a value, so a pause that answers false reaches the caller as false and
             // not as a failed call.
             return std::optional<QVariant>(r->pauseRecording());
         }},
        {Ops::resumeRecording.selector,
         [r](const QVariantList&, Platform::Error*) { return r->resumeRecording(), none(); }},
        {Ops::setMuted.selector,
         [r](const QVariantList& a, Platform::Error*) {
             return r->setMuted(a.value(0).toBool()), none();
         }},
        {Ops::muted.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->muted());
         }},
        {Ops::toggleMute.selector,
         [r](const QVariantList&, Platform::Error*) { return r->toggleMute(), none(); }},
        {Ops::setSystemAudioEnabled.selector,
         [r](const QVariantList& a, Platform::Error*) {
             return r->setSystemAudioEnabled(a.value(0).toBool()), none();
         }},
        {Ops::systemAudioEnabled.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->systemAudioEnabled());
         }},
        {Ops::toggleEnableSystemAudio.selector,
         [r](const QVariantList&, Platform::Error*) {
             return r->toggleEnableSystemAudio(), none();
         }},
        {Ops::isRecording.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->isRecording());
         }},
        {Ops::videoURL.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->videoURL());
         }},
        {Ops::setDirectoryURL.selector,
         [r](const QVariantList& a, Platform::Error* e) {
             return orError(r->setDirectoryURL(a.value(0).toString(), e));
         }},
        {Ops::enableCrashReporting.selector,
         [this](const QVariantList&, Platform::Error*) { return enableCrashReporting(), none(); }},
        {Ops::duration.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->duration());
         }},
        {Ops::peakAudioLevel.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->peakAudioLevel());
         }},
        {Ops::peakSystemAudioLevel.selector,
         [r](const QVariantList&, Platform::Error*) {
             return std::optional<QVariant>(r->peakSystemAudioLevel());
         }},
    };
    // The list of operations drives the registration. An operation without a handler makes at()
    // throw std::out_of_range here, and a handler whose selector is not in the list is never
    // served, so a new operation needs an entry in both.
    for (const Platform::RemoteOperation& operation : Ops::all())
        server->addOperation(operation, handlers.at(operation.selector));
    // The name comes last, when the operations are all added, so a caller that finds the object
    // finds it complete.
    if (!server->registerName(name, error))
        return false;
    m_recorderConnection = std::move(server);
    return true;
}

// The flag is set only when isRecording() answered true. Without it the next wake leaves the
// recorder alone.
void RecorderController::receiveSleepNotification() {
    if (m_realTimeRecorder->isRecording()) {
        m_realTimeRecorder->pauseRecording();
        m_didSleepPause = true;
    }
}

// Clearing the flag makes a second wake without a sleep between them do nothing.
void RecorderController::receiveWakeNotification() {
    if (m_didSleepPause) {
        m_realTimeRecorder->resumeRecording();
        m_didSleepPause = false;
    }
}

// The callback refers to this controller, so the token is kept in a member for the destructor to
// remove.
void RecorderController::observeSleepWake(Platform::SleepWakeSource& source) {
    m_sleepToken = source.observe([this](bool goingToSleep) {
        if (goingToSleep)
            receiveSleepNotification();
        else
            receiveWakeNotification();
    });
}

// A paused recording has a file to finish too, so either state leads to a stop. With neither,
// nothing happens, which lets the termination handler and the end of the program both call this. A
// failure is only logged, as there is no caller left to answer.
void RecorderController::finishForExit() {
    if (m_realTimeRecorder->isRecording() || m_realTimeRecorder->paused()) {
        Platform::Error error;
        if (!m_realTimeRecorder->stopRecording(&error))
            Platform::log("The recording could not be finished: %@", error.message);
    }
}
