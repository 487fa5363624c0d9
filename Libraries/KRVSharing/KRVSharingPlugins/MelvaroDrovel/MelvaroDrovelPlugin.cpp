#include "Libraries/KRVSharing/KRVSharingPlugins/MelvaroDrovel/MelvaroDrovelPlugin.h"

#include "Libraries/DrovelUploader/UploaderErrors.h"
#include "Libraries/DrovelUploader/UploaderProxy.h"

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

KRVSharingError shareError(const Platform::Error& error) {
    return KRVSharingError{error.message, error.recoverySuggestion, {}, {}, error.domain, int(error.code)};
}

// One share: the account's token logs the presenter in at the service, which then takes the
// file. Runs on the share's worker; the upload's answer comes on another.
class MelvaroDrovelShareHandler : public KRVSharingShareHandler {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo, KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        shareCaptureWithAuthDelegate(captureInfo, delegate, nullptr, profile);
    }

    void shareCaptureWithAuthDelegate(const KRVSharingCaptureInfoRef& captureInfo, KRVSharingProgressDelegate* delegate,
                                      KRVSharingAuthDelegate* authDelegate, const KRVSharingProfileRef& profile) override {
        (void)authDelegate;
        UploaderProxy& uploader = UploaderProxy::sharedProxy();
        // Without the service nothing below could work; asking the person to sign in first
        // would only delay the same answer.
        if (!uploader.isUploaderAvailable()) {
            delegate->shareFailed(profile, captureInfo, shareError(UploaderErrors::uploaderUnavailableError()));
            return;
        }
        std::optional<KRVSharingUserInfo> account;
        if (profile->destinationProvider)
            profile->destinationProvider->requestOAuthInformation(
                [&account](const std::optional<KRVSharingUserInfo>& info) { account = info; });
        if (!account || account->accessToken.isEmpty()) {
            delegate->shareFailed(profile, captureInfo, shareError(UploaderErrors::uploaderUploadAuthInfoMissingError()));
            return;
        }
        Platform::Error error;
        uploader.authenticateUserWithAccessToken(account->accessToken, &error);
        if (!error.isNull()) {
            delegate->shareFailed(profile, captureInfo, shareError(error));
            return;
        }
        const QVariantMap server = profile->settings.value(QString::fromLatin1(MelvaroDrovelPlugin::kDrovelServersKey))
                                       .toList()
                                       .value(0)
                                       .toMap();
        const QString title =
            captureInfo->title.isEmpty() ? QFileInfo(localPath(captureInfo->fileURL)).completeBaseName() : captureInfo->title;
        const QVariantMap attributes{
            {QStringLiteral("title"), title},
            {QStringLiteral("destinationUrl"), server.value(QStringLiteral("destinationUrl")).toString()},
            {QStringLiteral("teamId"), server.value(QStringLiteral("teamId")).toString()},
            {QStringLiteral("destinationId"),
             profile->settings.value(QString::fromLatin1(MelvaroDrovelPlugin::kDestinationIdKey)).toString()}};
        uploader.uploadFiles({localPath(captureInfo->fileURL)}, attributes,
                             [captureInfo, delegate, profile](bool success, const Platform::Error& failure) {
                                 if (success)
                                     delegate->shareCompletedSuccessfully(profile, captureInfo, std::nullopt);
                                 else
                                     delegate->shareFailed(profile, captureInfo,
                                                           shareError(failure.isNull()
                                                                          ? UploaderErrors::presentationCopyFailedError()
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
    return text("Send the capture to the Melvaro Drovel video platform through Korvane's uploader service.");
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
    const QPointF play[] = {{26, 22}, {26, 42}, {42, 32}};
    painter.drawPolygon(play, 3);
    return image;
}

QVariantMap MelvaroDrovelPlugin::defaultSettings() const {
    return {{QString::fromLatin1(kDrovelServersKey), QVariantList()}, {QString::fromLatin1(kDestinationIdKey), QString()}};
}

std::shared_ptr<KRVSharingShareHandler> MelvaroDrovelPlugin::createShareHandler() {
    return std::make_shared<MelvaroDrovelShareHandler>();
}
