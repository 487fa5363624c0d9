/*
 * Sends a capture to the Melvaro Drovel service through the shared UploaderProxy, using the access
 * token of the account behind the profile. A share first checks that the uploader is available,
 * then looks for an account with a token, and signs in through the auth delegate when there is
 * none. The upload step logs in with the token and hands over the file with its title and the
 * destination taken from the profile's settings. Control passes through callbacks, so a share may
 * still be running after shareCapture() has returned; its end is told by shareFailed or
 * shareCompletedSuccessfully on the delegate.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/MelvaroDrovel/MelvaroDrovelPlugin.h"

#include "Libraries/DrovelUploader/UploaderErrors.h"
#include "Libraries/DrovelUploader/UploaderProxy.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/AccountSignIn/AccountAuthFlow.h"
#include "Platform/Core/DispatchQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("MelvaroDrovelPlugin", source);
}

QString localPath(const QString& fileURL) {
    const QUrl url(fileURL);
    return url.isLocalFile() ? url.toLocalFile() : fileURL;
}

// The fields are filled by position, so their order must match KRVSharingError: message,
// suggestion, two left empty, then domain and code.
KRVSharingError shareError(const Platform::Error& error) {
    return KRVSharingError{error.message, error.recoverySuggestion, {}, {},
                           error.domain,  int(error.code)};
}

// Gives the account of the profile's provider, or nothing when there is no provider, no account or
// an empty token. The callback writes into a local variable by reference, so this relies on the
// provider answering before requestOAuthInformation() returns.
std::optional<KRVSharingUserInfo> signedInAccount(const KRVSharingProfileRef& profile) {
    std::optional<KRVSharingUserInfo> account;
    if (profile->destinationProvider)
        profile->destinationProvider->requestOAuthInformation(
            [&account](const std::optional<KRVSharingUserInfo>& info) { account = info; });
    // An account without a token could not log in, so it counts as not signed in and leads callers
    // to the sign-in path.
    if (account && account->accessToken.isEmpty())
        account.reset();
    return account;
}

// One share: the account's token logs the presenter in at the service, which then takes the
// file. Runs on the share's worker; the upload's answer comes on another. Without account
// data the program's sign-in runs first, and the share goes on once it ended.
class MelvaroDrovelShareHandler : public KRVSharingShareHandler,
                                  public std::enable_shared_from_this<MelvaroDrovelShareHandler> {
public:
    // Shares with no auth delegate: a profile without a usable token then fails with the
    // missing-account error, and no sign-in is started.
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                      KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        shareCaptureWithAuthDelegate(captureInfo, delegate, nullptr, profile);
    }

    void shareCaptureWithAuthDelegate(const KRVSharingCaptureInfoRef& captureInfo,
                                      KRVSharingProgressDelegate* delegate,
                                      KRVSharingAuthDelegate* authDelegate,
                                      const KRVSharingProfileRef& profile) override {
        // Without the service nothing below could work; asking the person to sign in first
        // would only delay the same answer.
        if (!UploaderProxy::sharedProxy().isUploaderAvailable()) {
            delegate->shareFailed(profile, captureInfo,
                                  shareError(UploaderErrors::uploaderUnavailableError()));
            return;
        }
        if (const std::optional<KRVSharingUserInfo> account = signedInAccount(profile)) {
            upload(*account, captureInfo, delegate, profile);
            return;
        }
        if (!authDelegate) {
            delegate->shareFailed(profile, captureInfo,
                                  shareError(UploaderErrors::uploaderUploadAuthInfoMissingError()));
            return;
        }
        // Keeps the handler alive until the sign-in has answered, even if the caller drops its own
        // reference. The two delegates are captured as raw pointers and must outlive the callback.
        const std::shared_ptr<MelvaroDrovelShareHandler> self = shared_from_this();
        authDelegate->authenticationRequiredForProfile(
            profile, [self, captureInfo, delegate, authDelegate, profile](
                         const QVariantMap& result, const std::optional<KRVSharingError>& error) {
                // A failed sign-in is told to both sides: the auth delegate for the sign-in, the
                // progress delegate to end the share.
                if (error) {
                    authDelegate->authenticationFailedForProfile(profile, *error);
                    delegate->shareFailed(profile, captureInfo, *error);
                    return;
                }
                // The result goes to the auth delegate and is not used for the upload; the account
                // is read from the provider again below, so it has to be there by then.
                authDelegate->authenticationSucceededForProfileDict(result);
                // The sign-in may end on the main thread, where the service is never waited for.
                Platform::DispatchQueue::global()->async([self, captureInfo, delegate, profile] {
                    // A sign-in that reports success can still leave no token, so the account is
                    // checked again. There is no second sign-in; the share fails.
                    const std::optional<KRVSharingUserInfo> account = signedInAccount(profile);
                    if (account)
                        self->upload(*account, captureInfo, delegate, profile);
                    else
                        delegate->shareFailed(
                            profile, captureInfo,
                            shareError(UploaderErrors::uploaderUploadAuthInfoMissingError()));
                });
            });
    }

private:
    // Logs in, then starts the upload. A login error ends the share before the file is handed
    // over; otherwise the callback of uploadFiles() makes the final report.
    void upload(const KRVSharingUserInfo& account, const KRVSharingCaptureInfoRef& captureInfo,
                KRVSharingProgressDelegate* delegate, const KRVSharingProfileRef& profile) {
        UploaderProxy& uploader = UploaderProxy::sharedProxy();
        Platform::Error error;
        uploader.authenticateUserWithAccessToken(account.accessToken, &error);
        if (!error.isNull()) {
            delegate->shareFailed(profile, captureInfo, shareError(error));
            return;
        }
        // The first entry of the server list is used. With an empty list, as in the default
        // settings, value(0) gives an invalid QVariant and toMap() an empty map, so destinationUrl
        // and teamId are sent as empty strings.
        const QVariantMap server =
            profile->settings.value(QString::fromLatin1(MelvaroDrovelPlugin::kDrovelServersKey))
                .toList()
                .value(0)
                .toMap();
        // Without a title the file name serves, less its last suffix: "clip.final.mp4" gives
        // "clip.final".
        const QString title = captureInfo->title.isEmpty()
                                  ? QFileInfo(localPath(captureInfo->fileURL)).completeBaseName()
                                  : captureInfo->title;
        const QVariantMap attributes{
            {QStringLiteral("title"), title},
            {QStringLiteral("destinationUrl"),
             server.value(QStringLiteral("destinationUrl")).toString()},
            {QStringLiteral("teamId"), server.value(QStringLiteral("teamId")).toString()},
            {QStringLiteral("destinationId"),
             profile->settings.value(QString::fromLatin1(MelvaroDrovelPlugin::kDestinationIdKey))
                 .toString()}};
        // The callback holds its own copies of captureInfo and profile and does not need the
        // handler, which may be gone by the time the answer comes.
        uploader.uploadFiles(
            {localPath(captureInfo->fileURL)}, attributes,
            [captureInfo, delegate, profile](bool success, const Platform::Error& failure) {
                // A failure may come with a null error; the copy-failed error then stands in, so
                // the delegate is given a reason either way.
                if (success)
                    delegate->shareCompletedSuccessfully(profile, captureInfo, std::nullopt);
                else
                    delegate->shareFailed(
                        profile, captureInfo,
                        shareError(failure.isNull() ? UploaderErrors::presentationCopyFailedError()
                                                    : failure));
            });
    }
};

} // namespace

QString MelvaroDrovelPlugin::identifier() const {
    return QString::fromLatin1(kIdentifier);
}

QString MelvaroDrovelPlugin::pluginName() const {
    return QStringLiteral("Melvaro Drovel");
}

QString MelvaroDrovelPlugin::humanReadableDescription() const {
    return text("Send the capture to the Melvaro Drovel video platform through Korvane's uploader "
                "service.");
}

QStringList MelvaroDrovelPlugin::supportedUTITypes() const {
    return {QStringLiteral("public.image"), QStringLiteral("public.movie")};
}

QImage MelvaroDrovelPlugin::icon() const {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 90, 140));
    painter.drawRoundedRect(QRectF(6, 14, 52, 36), 8, 8);
    painter.setBrush(Qt::white);
    // A triangle pointing right, from x 26 to 42, centred in height on the rounded box, whose
    // middle is at y 32.
    const QPointF play[] = {{26, 22}, {26, 42}, {42, 32}};
    painter.drawPolygon(play, 3);
    return image;
}

// Both keys exist from the start but are empty, so a new profile names no server and no
// destination.
QVariantMap MelvaroDrovelPlugin::defaultSettings() const {
    return {{QString::fromLatin1(kDrovelServersKey), QVariantList()},
            {QString::fromLatin1(kDestinationIdKey), QString()}};
}

std::shared_ptr<KRVSharingAuthFlow>
MelvaroDrovelPlugin::authFlowWithCompletionHandler(const KRVSharingProfileRef&,
                                                   KRVSharingAuthCompletion completion) {
    // The sign-in runs on the program's active account, whichever profile asks; the profile
    // argument is ignored.
    return AccountAuthFlow::start(KRVCloudServices::activeAccount(), std::move(completion));
}

std::shared_ptr<KRVSharingShareHandler> MelvaroDrovelPlugin::createShareHandler() {
    // The handler must be owned by a shared_ptr, since shareCaptureWithAuthDelegate() calls
    // shared_from_this(), which throws on an object without such an owner.
    return std::make_shared<MelvaroDrovelShareHandler>();
}
