/*
 * Carries one capture from the sign-in check to the published file's address. A share runs through
 * shareCaptureWithAuthDelegate(), then upload(), then the publisher's completion and the lookup of
 * the file's details, each step started by the one before. Success, failure and cancel can come
 * from different callbacks, so each first has to win takeEnd(), which lets one of them through to
 * the delegate. The mutex guards the state that cancelShare() shares with the running upload and
 * is released before outside code is called.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Plendor/PlendorShare.h"

#include "Libraries/KRVCloudLibrary/KCLPublishers.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/Plendor/PlendorPlugin.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("PlendorPlugin", source);
}

// Tells a sign-in the person gave up from one that failed; domain and code must both match. A
// cancelled publish carries a different error, which upload() compares for itself.
bool isCancel(const KRVSharingError& error) {
    return error.domain == QLatin1String("Vistrel") && error.code == -3;
}

} // namespace

void PlendorShareHandler::shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                                       KRVSharingProgressDelegate* delegate,
                                       const KRVSharingProfileRef& profile) {
    // Without an auth delegate nobody can be asked to sign in, so a signed-out share started here
    // fails with a message.
    shareCaptureWithAuthDelegate(captureInfo, delegate, nullptr, profile);
}

void PlendorShareHandler::shareCaptureWithAuthDelegate(const KRVSharingCaptureInfoRef& captureInfo,
                                                       KRVSharingProgressDelegate* delegate,
                                                       KRVSharingAuthDelegate* authDelegate,
                                                       const KRVSharingProfileRef& profile) {
    // Stored before the first check, because fail() passes the profile and capture on to the
    // delegate.
    m_captureInfo = captureInfo;
    m_delegate = delegate;
    m_profile = profile;
    const std::shared_ptr<KRVAccount> account = KRVCloudServices::activeAccount();
    if (account && account->status() == KRVAccount::kStatusSignedIn) {
        upload();
        return;
    }
    // Checked before the delegate is asked, so that the person is not sent into a sign-in that
    // cannot work.
    if (!account || !account->isConfigured()) {
        fail(text("Signing in is not set up in this build."));
        return;
    }
    if (!authDelegate) {
        fail(text("Sign in to your Korvane account to share to Plendor."));
        return;
    }
    // The program asks the person and runs the browser sign-in; the share goes on from here
    // once it ended.
    const std::shared_ptr<PlendorShareHandler> self = shared_from_this();
    // The callback's self keeps the handler alive while the browser sign-in is open. The delegate
    // is held as a plain pointer, so it must outlive the sign-in.
    authDelegate->authenticationRequiredForProfile(
        profile, [self, authDelegate](const QVariantMap& result,
                                      const std::optional<KRVSharingError>& error) {
            if (error) {
                authDelegate->authenticationFailedForProfile(self->m_profile, *error);
                if (isCancel(*error))
                    self->cancelled();
                else
                    self->fail(error->failureReason.isEmpty() ? error->description
                                                              : error->failureReason);
                return;
            }
            // The sign-in's result is handed over before the upload begins.
            authDelegate->authenticationSucceededForProfileDict(result);
            self->upload();
        });
}

// Needs m_profile and m_captureInfo to be set. The checks go from what the person can put right,
// the destination, to what the build and the file provide, and each ends the share with its own
// reason.
void PlendorShareHandler::upload() {
    const QString destinationID =
        m_profile->settings.value(QLatin1String(PlendorPlugin::kDestinationIDKey)).toString();
    if (destinationID.isEmpty()) {
        fail(text("Choose a destination for this output in Preferences ▸ Outputs."));
        return;
    }
    const std::shared_ptr<KCLCore> core = KRVCloudServices::activeCloudLibraryCore();
    const std::shared_ptr<KRVStorage> storage = KRVCloudServices::activeStorage();
    if (!core || !storage) {
        fail(text("The cloud library is not set up in this build."));
        return;
    }
    const QFileInfo file(m_captureInfo->fileURL);
    if (!file.isFile()) {
        fail(text("There is no file to publish."));
        return;
    }
    KCLDestination destination;
    destination.destinationID = destinationID;
    const auto uploader = KCLFileUploader::make(storage, file.absoluteFilePath());
    {
        // Testing the flags and storing the uploader under one lock leaves no gap for a cancel. A
        // cancel that came earlier found no uploader and has reported the end itself, so returning
        // silently is right; a later one finds the uploader and stops it.
        QMutexLocker lock(&m_mutex);
        if (m_cancelled || m_ended)
            return;
        m_uploader = uploader;
    }
    // The observer holds the handler weakly, since the handler owns the uploader and the
    // uploader's progress holds the observer; a strong reference would close a cycle.
    const std::weak_ptr<PlendorShareHandler> weak = weak_from_this();
    const qint64 size = file.size();
    const auto publisher = KCLDestinationPublisher::make(QString(), destination, core);
    // The upload's bytes take the first 80 %; the publish's job ends at the whole.
    uploader->progress()->setObserver([weak, size](double fraction) {
        // With a file of 1000 bytes, a fraction of 0.5 is reported as 0.4 of the share with 500 of
        // 1000 bytes sent.
        if (const auto self = weak.lock())
            self->reportProgress(0.8 * fraction, qint64(fraction * double(size)), size);
    });
    // The completions hold the handler strongly, so it lives until the publish has answered even
    // if the caller lets go of it.
    const std::shared_ptr<PlendorShareHandler> self = shared_from_this();
    // The upload's own callback is left empty; the end of the share is reported from the
    // publisher's completion after it.
    uploader->uploadToRemoteFileName(
        file.fileName(), publisher, [](const QString&, const Platform::Error&) {},
        [self, core, destinationID](KCLCloudPublisher& done, const Platform::Error& error) {
            if (!error.isNull()) {
                // A cancel comes back as an error too and must not be shown as a failure.
                const Platform::Error userCancelled = KCLUserCancelledError();
                if (error.domain == userCancelled.domain && error.code == userCancelled.code)
                    self->cancelled();
                else
                    self->fail(text("The capture could not be published."), error.message);
                return;
            }
            core->detailedFileInfoForPublishID(
                done.publishID(), destinationID,
                [self](const std::optional<KCLDetailedFileInfo>& info,
                       const Platform::Error& infoError) {
                    const qint64 bytes = QFileInfo(self->m_captureInfo->fileURL).size();
                    // Has to come before takeEnd(), because progress is dropped once the share has
                    // ended.
                    self->reportProgress(1.0, bytes, bytes);
                    // Taken before the capture is changed, so a share that already ended otherwise
                    // gets no upload address.
                    if (!self->takeEnd())
                        return;
                    // Published either way; without the file's page there is only no address.
                    if (info && !info->shareURL.isEmpty())
                        self->m_captureInfo->uploadURL =
                            info->shareURL.toString(QUrl::FullyEncoded);
                    else
                        Platform::log(
                            QStringLiteral("The published file's address was not read: %@"),
                            infoError.message);
                    const QString name =
                        self->m_profile->settings
                            .value(QLatin1String(PlendorPlugin::kDestinationNameKey))
                            .toString();
                    self->m_delegate->shareCompletedSuccessfully(
                        self->m_profile, self->m_captureInfo,
                        name.isEmpty() ? text("Your capture was published.")
                                       : text("Your capture was published to %1.").arg(name));
                });
        });
}

// A guid of another capture, or a share that has already ended, is ignored.
void PlendorShareHandler::cancelShare(const QString& captureGuid) {
    std::shared_ptr<KCLFileUploader> uploader;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_captureInfo || captureGuid != m_captureInfo->guid || m_ended)
            return;
        m_cancelled = true;
        // Copied out so that cancelUpload() runs without the lock. QMutex is not recursive, and a
        // completion that ran inside that call would lock it again in takeEnd().
        uploader = m_uploader;
    }
    if (uploader)
        uploader->cancelUpload(); // its publish completion reports the cancel
    else
        cancelled();
}

// Passes on rising fractions only: after 0.4, a report of 0.4 or 0.1 is dropped.
void PlendorShareHandler::reportProgress(double fraction, qint64 bytesSent, qint64 totalSize) {
    {
        QMutexLocker lock(&m_mutex);
        // A step's progress object starts again at 0; the share's fraction never goes back.
        if (m_ended || fraction <= m_reported)
            return;
        m_reported = fraction;
    }
    m_delegate->shareUpdateProgress(float(fraction), m_profile, m_captureInfo, bytesSent,
                                    totalSize);
}

// Returns true to the first caller and false to later ones, which then must not report an end. It
// also takes the observer off the uploader's progress, outside the lock because reportProgress()
// takes the same one.
bool PlendorShareHandler::takeEnd() {
    std::shared_ptr<KCLFileUploader> uploader;
    {
        QMutexLocker lock(&m_mutex);
        if (m_ended)
            return false;
        m_ended = true;
        uploader = m_uploader;
    }
    if (uploader)
        uploader->progress()->setObserver(nullptr);
    return true;
}

// The reason is the text meant for the person; errorText carries the underlying error's message
// when there is one. After another end it does nothing.
void PlendorShareHandler::fail(const QString& reason, const QString& errorText) {
    if (takeEnd())
        m_delegate->shareFailed(
            m_profile, m_captureInfo,
            KRVSharingError{text("Unable to share to Plendor"), reason, errorText, {}, {}, 0});
}

void PlendorShareHandler::cancelled() {
    if (takeEnd())
        m_delegate->shareCancelled(m_profile, m_captureInfo);
}
