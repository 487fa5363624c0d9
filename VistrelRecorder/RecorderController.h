#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelRecorder/RealTimeRecorder.h"

#include <QRectF>
#include <QString>

#include <memory>

namespace Platform {
class RemoteObjectServer;
class SleepWakeSource;
} // namespace Platform

// The recorder's remote object: serves its operations (`RecorderOperations`) on the session
// bus under one name, forwarding every operation but enableCrashReporting to its real-time
// recorder, which exists from the start, so every call finds it.
class RecorderController {
public:
    static constexpr const char* kDefaultsKey = "recorderServerConnectionName";

    // Registers the default server name (once per process).
    static void registerDefaults();

    RecorderController();
    ~RecorderController();

    // Serves under `name`; only `allowedCaller` may call when it is set (the parent).
    bool startServer(const QString& name, std::optional<qint64> allowedCaller,
                     Platform::Error* error = nullptr);

    void enableCrashReporting();
    RealTimeRecorder& realTimeRecorder() { return *m_realTimeRecorder; }
    QRectF captureRect() const { return m_realTimeRecorder->captureRect(); }
    void setCaptureRect(const QRectF& rect) { m_realTimeRecorder->setCaptureRect(rect); }
    QString recorderAudioID() const { return m_realTimeRecorder->audioDeviceID(); }

    // Sleep pauses a running recording, the wake after it resumes it.
    void receiveSleepNotification();
    void receiveWakeNotification();
    bool didSleepPause() const { return m_didSleepPause; }
    void observeSleepWake(Platform::SleepWakeSource& source);

    // Stops a running recording, finishing its file (the parent went, or SIGTERM).
    void finishForExit();

private:
    std::unique_ptr<RealTimeRecorder> m_realTimeRecorder;
    std::unique_ptr<Platform::RemoteObjectServer> m_recorderConnection;
    bool m_didSleepPause = false;
    Platform::ObserverToken m_sleepToken;
};
