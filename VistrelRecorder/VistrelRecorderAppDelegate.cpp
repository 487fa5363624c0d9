#include "VistrelRecorder/VistrelRecorderAppDelegate.h"

#include "Libraries/KRVCapture/FakeEngine.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>

std::optional<VistrelRecorderAppDelegate::Fault> VistrelRecorderAppDelegate::faultNamed(const QString& name) {
    if (name == QLatin1String("never-announce"))
        return Fault::NeverAnnounce;
    if (name == QLatin1String("pause-fails"))
        return Fault::PauseFails;
    if (name == QLatin1String("exit-after-start"))
        return Fault::ExitAfterStart;
    if (name == QLatin1String("system-audio-in-use"))
        return Fault::SystemAudioInUse;
    return std::nullopt;
}

VistrelRecorderAppDelegate::VistrelRecorderAppDelegate(Fault fault) : m_fault(fault) {
    if (fault == Fault::PauseFails || fault == Fault::SystemAudioInUse || fault == Fault::ExitAfterStart) {
        KRVCapture::FakeEngine::Script script;
        script.pauseThrows = fault == Fault::PauseFails;
        script.systemAudioInUse = fault == Fault::SystemAudioInUse;
        KRVCapture::FakeEngine::install(script);
    }
    _recorderController = std::make_unique<RecorderController>();
    _recorderController->setCaptureRect(QRectF(0, 0, 1024, 768));
}

VistrelRecorderAppDelegate::~VistrelRecorderAppDelegate() = default;

bool VistrelRecorderAppDelegate::applicationDidFinishLaunching(std::optional<qint64> allowedCaller,
                                                               Platform::Error* error) {
    const QString name =
        Platform::UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(RecorderController::kDefaultsKey));
    if (!_recorderController->startServer(name, allowedCaller, error))
        return false;
    if (m_fault != Fault::NeverAnnounce)
        Platform::DistributedNotificationCenter::defaultCenter().post(
            QString::fromLatin1(RecorderController::kLaunchedNotification));
    if (m_fault == Fault::ExitAfterStart) {
        // Gone as soon as a recording has started, as a crash would leave it.
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [this] {
            if (_recorderController->realTimeRecorder().isRecording())
                ::_exit(3);
        });
        poll->start(10);
    }
    return true;
}
