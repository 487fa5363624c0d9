/*
 * Runs the recorder as a child process and drives it over D-Bus. launch starts the child and
 * listens for its notices; connect then opens two proxies under the same name, one with
 * kCallTimeout for ordinary calls and one with kStopTimeout for preparing and stopping a
 * recording. The operations go through these proxies and report a missing connection as false or
 * an empty optional. Notices and connect both test m_process, which is null before a launch, after
 * terminate and once the child has ended.
 */
#include "VistrelCapHelper/Recording/DBusRecorderLink.h"

#include "Common/VistrelLink/RecorderOperations.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/RemoteObjectProxy.h"

#include <QProcess>
#include <QTimer>

namespace {

namespace Ops = RecorderOperations;

// A child asked to end is given time to finish its movie, then killed; the process object
// goes once the child is gone, so no child is left behind and none is waited for.
void endChild(QProcess* process) {
    if (!process)
        return;
    // All connections are cut first, so an end that was asked for does not reach the handler set
    // in launch and is not reported through m_events.ended.
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
    // The process is the timer's context: if the child ends within the 20 seconds, deleting the
    // object also drops the pending kill.
    QTimer::singleShot(std::chrono::seconds(20), process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

} // namespace

DBusRecorderLink::DBusRecorderLink(QString program)
    : m_program(program.isEmpty() ? VistrelProcesses::executable(VistrelProcesses::kRecorder)
                                  : std::move(program)) {}

DBusRecorderLink::~DBusRecorderLink() {
    *m_alive = false;
    terminate();
}

qint64 DBusRecorderLink::processId() const {
    return m_process ? m_process->processId() : 0;
}

bool DBusRecorderLink::launch(const QStringList& arguments, Events events) {
    // An earlier child is ended and its observers are removed before the new events are stored, so
    // the link holds at most one recorder.
    terminate();
    m_events = std::move(events);
    // The observers are in place before the process starts, so a notice sent right at its start is
    // not missed.
    auto& center = Platform::DistributedNotificationCenter::defaultCenter();
    const std::weak_ptr<bool> alive = m_alive;
    m_announced = center.addObserver(QString::fromLatin1(VistrelProcesses::kRecorderLaunched),
                                     [this, alive](const Platform::DistributedNotification&) {
                                         if (!alive.expired() && m_process && m_events.announced)
                                             m_events.announced();
                                     });
    // Only our own recorder speaks for the sound server and for its movie.
    const auto fromOurRecorder = [this](const Platform::DistributedNotification& note) {
        // A notice that carries a sender has that bus name resolved to a process id, which is
        // compared with the child's. With a child of id 4200, a sender of process 4200 passes; one
        // of process 4300, or one that resolves to nothing and becomes -1, is logged and ignored.
        if (note.sender.isEmpty() ||
            Platform::BusCredentials::session()->processId(note.sender).value_or(-1) ==
                m_process->processId())
            return true;
        Platform::log(QStringLiteral("A notice %@ from another process is ignored"), note.name);
        return false;
    };
    m_systemAudio = center.addObserver(
        QString::fromLatin1(VistrelProcesses::kRecorderSystemAudioInUse),
        [this, alive, fromOurRecorder](const Platform::DistributedNotification& note) {
            // m_process is tested before fromOurRecorder, which dereferences it; a notice that
            // arrives after the child has ended stops here.
            if (!alive.expired() && m_process && m_events.systemAudioInUse && fromOurRecorder(note))
                m_events.systemAudioInUse();
        });
    m_diskFull = center.addObserver(
        QString::fromLatin1(VistrelProcesses::kRecorderDiskFull),
        [this, alive, fromOurRecorder](const Platform::DistributedNotification& note) {
            if (!alive.expired() && m_process && m_events.diskFull && fromOurRecorder(note))
                m_events.diskFull();
        });
    m_shareEnded = center.addObserver(
        QString::fromLatin1(VistrelProcesses::kRecorderShareEnded),
        [this, alive, fromOurRecorder](const Platform::DistributedNotification& note) {
            if (!alive.expired() && m_process && m_events.shareEnded && fromOurRecorder(note))
                m_events.shareEnded();
        });
    m_process = new QProcess();
    m_process->setProgram(m_program);
    m_process->setArguments(arguments);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(m_process, &QProcess::finished, m_process,
                     [this, alive](int code, QProcess::ExitStatus status) {
                         if (alive.expired())
                             return;
                         Platform::log(QStringLiteral("The recorder ended (%d, %@)"), code,
                                       status == QProcess::NormalExit ? QStringLiteral("exit")
                                                                      : QStringLiteral("crash"));
                         // The member and the proxies are cleared before ended is called, so the
                         // callback finds processId() at 0 and isConnected() false. deleteLater is
                         // needed because the process object is still emitting this signal.
                         QProcess* ended = m_process;
                         m_process = nullptr;
                         m_proxy.reset();
                         m_stopProxy.reset();
                         if (ended)
                             ended->deleteLater();
                         if (m_events.ended)
                             m_events.ended();
                     });
    m_process->start();
    // Blocks the caller for up to kCallTimeout. A program that cannot be started emits no finished
    // signal, so the object is dropped here, and the caller learns of it from the false result,
    // not from m_events.ended.
    if (!m_process->waitForStarted(int(kCallTimeout.count()))) {
        Platform::log(QStringLiteral("The recorder %@ could not be started: %@"), m_program,
                      m_process->errorString());
        QObject::disconnect(m_process, nullptr, nullptr, nullptr);
        m_process->deleteLater();
        m_process = nullptr;
        return false;
    }
    Platform::log(QStringLiteral("The recorder runs as process %lld"),
                  qint64(m_process->processId()));
    return true;
}

RecorderLink::ConnectResult DBusRecorderLink::connect(const QString& name) {
    if (isConnected())
        return ConnectResult::Connected;
    if (!m_process)
        return ConnectResult::NotYet;
    Platform::RemoteObjectProxy::Options options;
    options.timeout = kCallTimeout;
    // The child's id goes along as the expected peer. An AccessDenied error becomes Impostor;
    // other failures become NotYet, so the caller can try again later.
    options.expectedProcessId = m_process->processId();
    Platform::Error error;
    const QString protocol = QString::fromLatin1(VistrelProcesses::kRecorderProtocol);
    auto proxy = Platform::RemoteObjectProxy::connect(name, protocol, options, &error);
    if (!proxy) {
        Platform::log(QStringLiteral("No connection to the recorder: %@"), error.message);
        return error.code == Platform::IpcError::AccessDenied ? ConnectResult::Impostor
                                                              : ConnectResult::NotYet;
    }
    // Only the timeout differs for the second proxy. Both stay in locals until both exist, so a
    // failure here leaves the members as they were and the next call starts over.
    options.timeout = kStopTimeout;
    auto stopProxy = Platform::RemoteObjectProxy::connect(name, protocol, options, &error);
    if (!stopProxy)
        return error.code == Platform::IpcError::AccessDenied ? ConnectResult::Impostor
                                                              : ConnectResult::NotYet;
    m_proxy = std::move(proxy);
    m_stopProxy = std::move(stopProxy);
    return ConnectResult::Connected;
}

bool DBusRecorderLink::isConnected() const {
    return m_proxy && m_proxy->isValid();
}

// Also runs at the start of launch and from the destructor, so it has to work with nothing
// launched: endChild returns on null. It does not wait for the child to end.
void DBusRecorderLink::terminate() {
    m_announced.remove();
    m_systemAudio.remove();
    m_diskFull.remove();
    m_shareEnded.remove();
    m_proxy.reset();
    m_stopProxy.reset();
    QProcess* process = m_process;
    m_process = nullptr;
    endChild(process);
}

std::optional<QVariant> DBusRecorderLink::call(const Platform::RemoteOperation& operation,
                                               const QVariantList& arguments) {
    // An empty result means no connection or no answer; only the second case is logged.
    if (!m_proxy)
        return std::nullopt;
    Platform::Error error;
    auto value = m_proxy->call(operation.selector, arguments, &error);
    if (!value)
        Platform::log(QStringLiteral("The recorder did not answer %@: %@"), operation.selector,
                      error.message);
    return value;
}

bool DBusRecorderLink::send(const Platform::RemoteOperation& operation,
                            const QVariantList& arguments) {
    // True tells only that the recorder answered. The answer's value is dropped, so an answer of
    // false still gives true here.
    return call(operation, arguments).has_value();
}

bool DBusRecorderLink::setDirectoryURL(const QString& folder) {
    return send(Ops::setDirectoryURL, {folder});
}

bool DBusRecorderLink::enableCrashReporting() {
    return send(Ops::enableCrashReporting);
}

bool DBusRecorderLink::prepareRecording(const QRectF& rect, double scale, const QString& audioID,
                                        bool captureCursor, bool muted, bool systemAudioEnabled,
                                        bool systemAudioAvailable, Platform::Error* error) {
    // Preparing goes through the stop proxy and so gets kStopTimeout instead of kCallTimeout.
    // Without that proxy the result is false and error stays as it was; after a failed call the
    // failure is passed on to error.
    if (!m_stopProxy)
        return false;
    Platform::Error failed;
    const bool done = m_stopProxy
                          ->call(Ops::prepareRecording.selector,
                                 {Ops::rectArgument(rect), scale, audioID, captureCursor, muted,
                                  systemAudioEnabled, systemAudioAvailable},
                                 &failed)
                          .has_value();
    if (!done) {
        Platform::log(QStringLiteral("The recorder did not prepare the recording: %@"),
                      failed.description());
        Platform::fail(error, failed);
    }
    return done;
}

bool DBusRecorderLink::startRecording() {
    return send(Ops::startRecording);
}

bool DBusRecorderLink::stopRecording(Platform::Error* error) {
    // A false without a log entry means that there was no proxy to ask.
    if (!m_stopProxy)
        return false;
    Platform::Error failed;
    const bool done = m_stopProxy->call(Ops::stopRecording.selector, {}, &failed).has_value();
    if (!done) {
        Platform::log(QStringLiteral("The recorder did not finish its movie: %@"),
                      failed.description());
        Platform::fail(error, failed);
    }
    return done;
}

bool DBusRecorderLink::cancelRecording() {
    return send(Ops::cancelRecording);
}

std::optional<bool> DBusRecorderLink::pauseRecording() {
    // Empty means that the recorder did not answer, while false is an answer. Callers must test
    // the optional itself before its value.
    const auto value = call(Ops::pauseRecording);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

bool DBusRecorderLink::resumeRecording() {
    return send(Ops::resumeRecording);
}

bool DBusRecorderLink::setMuted(bool muted) {
    return send(Ops::setMuted, {muted});
}

bool DBusRecorderLink::setSystemAudioEnabled(bool enabled) {
    return send(Ops::setSystemAudioEnabled, {enabled});
}

std::optional<bool> DBusRecorderLink::isRecording() {
    const auto value = call(Ops::isRecording);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

std::optional<double> DBusRecorderLink::duration() {
    const auto value = call(Ops::duration);
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}

std::optional<QString> DBusRecorderLink::videoPath() {
    const auto value = call(Ops::videoURL);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

void DBusRecorderLink::durationAsync(std::function<void(std::optional<double>)> done) {
    // Without a proxy done runs at once, before this method returns, so callers must be ready for
    // that order too.
    if (!m_proxy)
        return done(std::nullopt);
    m_proxy->callAsync(
        Ops::duration.selector, {}, [done](const Platform::RemoteObjectProxy::Result& result) {
            done(result.ok() ? std::optional<double>(result.value->toDouble()) : std::nullopt);
        });
}

void DBusRecorderLink::peakLevelsAsync(
    std::function<void(std::optional<double>, std::optional<double>)> done) {
    if (!m_proxy)
        return done(std::nullopt, std::nullopt);
    // The first callback holds its own reference to the proxy, so the second call can still be
    // made if terminate resets m_proxy in between.
    auto proxy = m_proxy;
    proxy->callAsync(Ops::peakAudioLevel.selector, {},
                     [proxy, done](const Platform::RemoteObjectProxy::Result& mic) {
                         const std::optional<double> microphone =
                             mic.ok() ? std::optional<double>(mic.value->toDouble()) : std::nullopt;
                         // The system level is asked for after the microphone's result, even when
                         // that call failed, so done gets both together. A failed microphone call
                         // followed by a system level of 0.4 gives (empty, 0.4).
                         proxy->callAsync(
                             Ops::peakSystemAudioLevel.selector, {},
                             [microphone, done](const Platform::RemoteObjectProxy::Result& system) {
                                 done(microphone,
                                      system.ok() ? std::optional<double>(system.value->toDouble())
                                                  : std::nullopt);
                             });
                     });
}
