/*
 * Declares the handler for a single Plendor share, whose steps run in callbacks after the starting
 * call has returned. It must be owned by a shared_ptr, as those callbacks keep it alive through
 * shared_from_this().
 */
#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/AccountSignIn/AccountAuthFlow.h"

#include <QMutex>

#include <memory>

class KCLFileUploader;

// One share: sign-in when needed, the storage upload, the publish to the destination, the
// published file's address.
class PlendorShareHandler : public KRVSharingShareHandler,
                            public std::enable_shared_from_this<PlendorShareHandler> {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                      KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override;
    void shareCaptureWithAuthDelegate(const KRVSharingCaptureInfoRef& captureInfo,
                                      KRVSharingProgressDelegate* delegate,
                                      KRVSharingAuthDelegate* authDelegate,
                                      const KRVSharingProfileRef& profile) override;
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
    // Not owned; it has to stay valid until the end of the share is reported.
    KRVSharingProgressDelegate* m_delegate = nullptr;
    KRVSharingProfileRef m_profile;
    // Guards the uploader, both flags and the reported fraction. It is released before the
    // delegate or the uploader is called.
    QMutex m_mutex;
    // Null until upload() has passed its checks, which tells cancelShare() whether there is a
    // transfer to stop.
    std::shared_ptr<KCLFileUploader> m_uploader;
    bool m_cancelled = false;
    bool m_ended = false;
    // Starts below 0 so that a first report of 0 gets through.
    double m_reported = -1;
};
