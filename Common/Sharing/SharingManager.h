#pragma once

#include "Common/Sharing/OutputManager.h"
#include "Common/Sharing/Share.h"
#include "Libraries/KRVSharing/ShareHistory.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class UserNotifications;
}

// A sharing service of the desktop. Linux desktops offer none the way other systems do, so
// the list is empty in the programs; the interface keeps the menu's rules in one place.
struct SystemShareService {
    QString title;
    QImage image;
    std::function<void(const QString& path)> perform;
};

class SystemShareServices {
public:
    virtual ~SystemShareServices() = default;
    virtual QList<SystemShareService> servicesForFile(const QString& path) const = 0;
};

// One item of the Share menu, as data: the widgets are made from it on the main thread.
struct ShareMenuEntry {
    enum class Kind { Output, MoreOutputs, Separator, Service, MoreServices, Message, History };
    Kind kind = Kind::Separator;
    QString title;
    QImage image;
    QString profileGuid;  // an output's
    QString serviceTitle; // a service's
    QString filePath;
    bool enabled = true;
};

// Runs shares: a file to an output's plug-in or to a desktop service. Keeps the shares in
// progress by their capture's guid and tells the user how each ended. The capture helper
// uses it as it is; the editor's subclass takes files from documents and reports in its
// windows.
class SharingManager : public KRVSharingProgressDelegate {
public:
    explicit SharingManager(OutputManager& outputs);
    ~SharingManager() override;

    // The capture helper's manager over the process's outputs.
    static SharingManager& sharedManager();

    void setSystemShareServices(std::shared_ptr<SystemShareServices> services);
    // The application's sign-in side, handed to every share; none leaves sign-ins unanswered.
    void setAuthDelegate(KRVSharingAuthDelegate* delegate) { m_authDelegate = delegate; }
    KRVSharingAuthDelegate* authDelegate() const { return m_authDelegate; }

    // Starts a share of `path` to the output; returns at once. The capture's guid, empty
    // when nothing was started (no file, unknown output).
    QString shareToShareGuid(const QString& profileGuid, const QString& path,
                             const QRectF& frame = {});
    void shareToServiceTitle(const QString& title, const QString& path);
    virtual void share(const std::shared_ptr<Share>& share);
    bool isSharing() const;
    bool canCancelShare(const QString& captureGuid = {}) const;
    // Cancels the share of that capture (the one started last when empty).
    void cancelShare(const QString& captureGuid = {});
    QString currentShareGuid() const;
    // Cancels every share that can be cancelled: a quit that does not wait for them.
    void cancelAllShares();

    QList<ShareMenuEntry> shareMenuForItemWithFileURL(const QString& path, QString type = {}) const;
    QList<ShareMenuEntry> shareMenuForEmptySelection() const;
    QList<ShareMenuEntry> shareMenuForMultiSelection() const;
    QList<ShareMenuEntry> emptyShareMenuWithMessage(const QString& message) const;
    ShareMenuEntry shareHistoryItem() const;
    // What a chosen item does.
    void sharingProfileSelectedFromShareMenu(const ShareMenuEntry& entry);
    void sharingServiceSelectedFromShareMenu(const ShareMenuEntry& entry);
    // Whatever the item stands for.
    void performShareMenuEntry(const ShareMenuEntry& entry);

    // The outputs that take a type, read afresh from the files the other program may change.
    QList<ProfileButtonModel> profileNamesForUTTType(const QString& type) const;
    QList<ProfileButtonModel> profileNamesForImages() const;
    QList<ProfileButtonModel> profileNamesForVideos() const;
    QList<SystemShareService> systemSharesForURL(const QString& path) const;
    static bool isAnimatedGIF(const QString& path);

    // The alert's title and message for a failure, with their fallbacks.
    static QString failureTitle(const KRVSharingError& error);
    static QString failureMessage(const KRVSharingError& error);
    // Whether a notification's address may be acted on: a web address, or a file that exists.
    static bool isSafeToOpen(const QString& address);
    // Opens the web address or reveals the file; anything else is refused (logged).
    static void openShareAddress(const QString& address);

    // The progress delegate.
    bool shareUpdateProgress(float progress, const KRVSharingProfileRef& profile,
                             const KRVSharingCaptureInfoRef& captureInfo, qint64 bytesSent,
                             qint64 totalSize) override;
    void shareCompletedSuccessfully(const KRVSharingProfileRef& profile,
                                    const KRVSharingCaptureInfoRef& captureInfo,
                                    const std::optional<QString>& message) override;
    void shareFailed(const KRVSharingProfileRef& profile,
                     const KRVSharingCaptureInfoRef& captureInfo,
                     const KRVSharingError& error) override;
    void shareCancelled(const KRVSharingProfileRef& profile,
                        const KRVSharingCaptureInfoRef& captureInfo) override;

    OutputManager& outputs() { return m_outputs; }
    // The history record of a share that ended well: the output's name and icon, the file,
    // the address, now.
    ShareHistoryItemModel historyItemWithProfile(const KRVSharingProfileRef& profile,
                                                 const KRVSharingCaptureInfoRef& captureInfo);
    ShareHistoryArchiver historyArchiver() const {
        return ShareHistoryArchiver::archiverWithUrl(m_outputs.groupFolder());
    }
    // In the background: the history changes an earlier run kept from the shared group
    // folder's history (the other program held its lock) are written; the programs call it
    // as they start.
    static void applyKeptHistoryChanges();

protected:
    // The capture a file stands for; none shares the file as it is, one without a file
    // shares nothing (the file to share could not be made).
    virtual std::optional<KRVSharingCaptureInfo> captureInfoForSharing(const QString& path);
    virtual QString processedFileURL(const QString& path) { return path; }
    virtual KRVSharingProfileRef getProfileForGuid(const QString& profileGuid);
    virtual void finishShare(const QString& captureGuid);
    virtual void announceProgress(float progress, const KRVSharingProfileRef& profile);
    virtual void announceCancelForProfile(const KRVSharingProfileRef& profile);
    virtual void announceCompletionMessage(const std::optional<QString>& message,
                                           const QString& profileTitle, const QString& profileGuid,
                                           const KRVSharingCaptureInfoRef& captureInfo);
    virtual void announceFailureMessage(const QString& message, const QString& title,
                                        const QString& redirect,
                                        const KRVSharingProfileRef& profile);
    virtual void openVistrelMoreButton() {}
    virtual void saveCurrentSharingProfile() {}
    virtual void openShareHistory() {}
    // Delivers a desktop notification whose click opens `address` (when safe).
    void deliverNotification(const QString& title, const QString& body, const QString& address);

private:
    void ended(const KRVSharingProfileRef& profile, const KRVSharingCaptureInfoRef& captureInfo);

    OutputManager& m_outputs;
    std::shared_ptr<SystemShareServices> m_services;
    std::atomic<KRVSharingAuthDelegate*> m_authDelegate{nullptr};
    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<Share>> m_uploadsInProgress;
    QString m_current;
    Platform::UserNotifications* m_notifications = nullptr;
    std::atomic_int m_inFlight{0};
    // Work queued to the main thread holds it weakly: none runs on a manager that is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
