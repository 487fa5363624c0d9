#pragma once

#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/VistrelConnectWindowController.h"

#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VistrelCapture;
namespace Platform {
class SleepWakeSource;
}

// The helper's side of mobile sharing: it runs the server while "krvConnect" is on, stops it
// when the computer sleeps and starts it again ten seconds after waking, shows transfers on
// the tray item, turns each received photo or movie into a pending capture for the editor,
// and reports problems in alerts. Main thread.
class VistrelConnectController : public FileReceiverDelegate,
                                 public std::enable_shared_from_this<VistrelConnectController> {
public:
    static constexpr std::chrono::seconds kRestartAfterWake{10};
    static constexpr const char* kErrorDomain = "Vistrel";

    struct Services {
        std::function<void(double fraction)> showProgress;
        std::function<void()> endProgress;
        std::function<void(const QString& title, const QString& text)> notify;
        // Writes a received capture into the pending folder and hands it on; its path, or
        // none with the error.
        std::function<std::optional<QString>(const std::shared_ptr<VistrelCapture>& capture,
                                             Platform::Error* error)>
            writeCaptureInfo;
        std::shared_ptr<Platform::SleepWakeSource> sleepWake;
        // The system's when null.
        Platform::Clock* clock = nullptr;
        // The helper's pairing record and the keyring when null.
        std::shared_ptr<KRVConnectServerDatabase> database;
        // The machine's when unset.
        std::optional<KRVConnectServer::Environment> environment;
        // Where received files go; the shared temporary folder's "MobileUploads" when empty.
        QString uploadFolder;
        // Whether the Alt key is held now (it keeps the window open at the first file).
        std::function<bool()> alternateKeyHeld;
    };

    static std::shared_ptr<VistrelConnectController> create(Services services);
    // The program's one controller, once it made one; null before.
    static VistrelConnectController* sharedInstance();
    static void setSharedInstance(std::shared_ptr<VistrelConnectController> controller);
    ~VistrelConnectController() override;

    void start();
    void stop();
    void applyKRVConnectPref();
    void applyFullSizeImagePref();
    void applyFriendlyName();

    void showConnectMobileDevicesPanel();
    void releaseConnectMobileDevicesPanel();
    VistrelConnectWindowController* connectWindowController() const { return m_window; }

    // The pairing code's picture, at most `width` pixels a side; the window keeps its code
    // while it is valid. Empty when no server runs or there is no address.
    QImage connectionImageWithWidth(int width);
    // The text the current picture shows (for the window's accessible description: never the
    // secret), none without a code.
    std::optional<QString> currentCodeIdentifier() const;
    // Forgets every paired phone; the next picture carries a new code.
    void forgetPairedDevices();
    bool pairingsPersist() const;
    // The keyring's refusal while pairings last the run only; null while they persist.
    Platform::Error keyringRefusal() const;

    KRVConnectServer* server() const { return m_server.get(); }
    const Platform::Error& serverStartError() const { return m_serverStartError; }
    // Told when the start error changes (the window observes it).
    void setServerStartErrorObserver(std::function<void()> observer) {
        m_startErrorObserver = std::move(observer);
    }
    bool serverStartedAutomatically() const { return m_serverStartedAutomatically; }
    bool serverDidReceiveSomething() const { return m_serverDidReceiveSomething; }

    // FileReceiverDelegate.
    void fileReceiverWillReceiveFile(const ReceivedFile& file) override;
    void fileReceiverDidReceiveProgress(const ReceivedFile& file, double fraction) override;
    void fileReceiverDidReceiveFile(const ReceivedFile& file) override;
    void fileReceiverDidCancelFile(const ReceivedFile& file) override;
    void fileReceiverDidReceiveError(const ReceivedFile& file,
                                     const Platform::Error& error) override;
    QString fileReceiverDestinationFolder() const override { return m_uploadFolder; }

    void receiveSleepNotification();
    void receiveWakeNotification();

private:
    explicit VistrelConnectController(Services services);
    void initialize();
    void updateProgress(double fraction, const ReceivedFile& file);
    void endProgressForFile(const ReceivedFile& file);
    void reportProgress();
    void reportError(const ReceivedFile& file, const Platform::Error& error);
    void rejectFile(const ReceivedFile& file);
    void notifyUserAboutFile(const QString& archivePath);
    void closeWindow();

    Services m_services;
    Platform::Clock* m_clock;
    std::shared_ptr<KRVConnectServerDatabase> m_database;
    QString m_uploadFolder;
    std::unique_ptr<KRVConnectServer> m_server;
    Platform::Error m_serverStartError;
    std::function<void()> m_startErrorObserver;
    QHash<quint64, double> m_progress;
    QPointer<VistrelConnectWindowController> m_window;
    std::optional<KRVConnectServerConnectionInfo> m_code;
    bool m_serverStartedAutomatically = false;
    bool m_userWantsToKeepWindowOpen = false;
    bool m_serverDidReceiveSomething = false;
    bool m_sleeping = false;
    Platform::Timer m_wakeTimer;
    std::vector<Platform::ObserverToken> m_observers;
    Platform::ObserverToken m_sleepWakeToken;
};
