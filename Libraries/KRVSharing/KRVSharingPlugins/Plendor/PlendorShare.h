#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QMutex>

#include <memory>

class KCLFileUploader;
class KRVAccount;

// The account's browser sign-in for a share: the authorize page opened with a fresh
// `state`, the redirect that brings it back redeemed once, and the plug-in's completion told
// exactly once (signed in, failed or cancelled).
class PlendorAuthFlow : public KRVSharingAuthFlow, public std::enable_shared_from_this<PlendorAuthFlow> {
public:
    // Null when the account cannot sign in (no client id, or the browser did not open); the
    // completion has been told why then.
    static std::shared_ptr<PlendorAuthFlow> start(std::shared_ptr<KRVAccount> account, KRVSharingAuthCompletion completion);

    QString state() const override { return m_state; }
    void resumeAuthorizationFlowWithURL(const QUrl& url) override;
    void cancel() override;

private:
    void finish(const QVariantMap& result, const std::optional<KRVSharingError>& error);

    std::shared_ptr<KRVAccount> m_account;
    QString m_state;
    QMutex m_mutex;
    KRVSharingAuthCompletion m_completion;
};

// One share: sign-in when needed, the storage upload, the publish to the destination, the
// published file's address.
class PlendorShareHandler : public KRVSharingShareHandler, public std::enable_shared_from_this<PlendorShareHandler> {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo, KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override;
    void shareCaptureWithAuthDelegate(const KRVSharingCaptureInfoRef& captureInfo, KRVSharingProgressDelegate* delegate,
                                      KRVSharingAuthDelegate* authDelegate, const KRVSharingProfileRef& profile) override;
    bool canCancelShare() const override { return true; }
    void cancelShare(const QString& captureGuid) override;

private:
    void upload();
    void fail(const QString& reason, const QString& errorText = {});
    void cancelled();
    void reportProgress(double fraction, qint64 bytesSent, qint64 totalSize);
    // Exactly one end is reported.
    bool takeEnd();

    KRVSharingCaptureInfoRef m_captureInfo;
    KRVSharingProgressDelegate* m_delegate = nullptr;
    KRVSharingProfileRef m_profile;
    QMutex m_mutex;
    std::shared_ptr<KCLFileUploader> m_uploader;
    bool m_cancelled = false;
    bool m_ended = false;
    double m_reported = -1;
};
