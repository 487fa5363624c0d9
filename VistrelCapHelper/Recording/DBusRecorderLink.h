#pragma once

#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/Recording/RecorderLink.h"

#include <memory>

class QProcess;
namespace Platform {
class RemoteObjectProxy;
struct RemoteOperation;
} // namespace Platform

// The recorder program as a held child process and its server on the session bus: the
// server is accepted only when the child owns its name, and the child ends with the link.
class DBusRecorderLink : public RecorderLink {
public:
    // `program` is the recorder's executable; the suite's own when empty.
    explicit DBusRecorderLink(QString program = {});
    ~DBusRecorderLink() override;

    bool launch(const QStringList& arguments, Events events) override;
    ConnectResult connect(const QString& name) override;
    bool isConnected() const override;
    void terminate() override;

    bool setDirectoryURL(const QString& folder) override;
    bool enableCrashReporting() override;
    bool prepareRecording(const QRectF& rect, double scale, const QString& audioID,
                          bool captureCursor, bool muted, bool systemAudioEnabled,
                          bool systemAudioAvailable, Platform::Error* error = nullptr) override;
    bool startRecording() override;
    bool stopRecording(Platform::Error* error = nullptr) override;
    bool cancelRecording() override;
    std::optional<bool> pauseRecording() override;
    bool resumeRecording() override;
    bool setMuted(bool muted) override;
    bool setSystemAudioEnabled(bool enabled) override;
    std::optional<bool> isRecording() override;
    std::optional<double> duration() override;
    std::optional<QString> videoPath() override;
    void durationAsync(std::function<void(std::optional<double>)> done) override;
    void peakLevelsAsync(
        std::function<void(std::optional<double>, std::optional<double>)> done) override;

    qint64 processId() const;

private:
    std::optional<QVariant> call(const Platform::RemoteOperation& operation,
                                 const QVariantList& arguments = {});
    bool send(const Platform::RemoteOperation& operation, const QVariantList& arguments = {});

    QString m_program;
    Events m_events;
    QProcess* m_process = nullptr;
    std::shared_ptr<Platform::RemoteObjectProxy> m_proxy;
    // The calls that may take long (kStopTimeout): stop and prepare.
    std::shared_ptr<Platform::RemoteObjectProxy> m_stopProxy;
    Platform::ObserverToken m_announced;
    Platform::ObserverToken m_systemAudio;
    Platform::ObserverToken m_diskFull;
    Platform::ObserverToken m_shareEnded;
    // Answers that arrive after the link is gone go nowhere.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
