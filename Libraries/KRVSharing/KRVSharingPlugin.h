#pragma once

#include "Libraries/KRVSharing/KRVSharingCaptureInfo.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The signed-in cloud account as a plug-in may see it.
struct KRVSharingUserInfo {
    QString accessToken;
    QString userName;
    QString emailAddress;
};

// What the program tells a plug-in of the account's destinations (the video platform's
// output reads them through it). Called on the plug-in's threads; blocks run before the
// call returns, except the forced refresh's, which runs once the list came back.
class KRVSharingDestinationList {
public:
    virtual ~KRVSharingDestinationList() = default;
    virtual void requestOAuthInformation(
        const std::function<void(const std::optional<KRVSharingUserInfo>&)>& block) = 0;
    virtual bool canRefreshList() = 0;
    virtual void
    getDrovelDestinations(const std::function<void(const QVariantList& destinations)>& block) = 0;
    virtual void
    forceRefreshDrovelDestinations(std::function<void(const QVariantList& destinations)> block) = 0;
};

// One saved output's settings for its plug-in. Secrets are never among `settings`: the
// profile manager keeps them in the keyring under the profile's guid, and hands them to a
// share in `secrets` only.
struct KRVSharingProfile {
    QString guid;
    QString pluginIdentifier;
    QVariantMap settings;
    QVariantMap secrets;
    // Given by the program to the profiles of plug-ins that ask for one.
    std::shared_ptr<KRVSharingDestinationList> destinationProvider;
};
using KRVSharingProfileRef = std::shared_ptr<KRVSharingProfile>;

// How a share failed, as the plug-in tells it: `description` becomes the alert's title,
// `failureReason` (or `errorText`) its message, `redirect` a help page's tag.
struct KRVSharingError {
    QString description;
    QString failureReason;
    QString errorText;
    QString redirect;
    // Where the error comes from, for callers that tell errors apart ("Vistrel" -3: the
    // person cancelled a sign-in).
    QString domain;
    int code = 0;
};

// What a share handler reports, from any thread: progress any number of times, then exactly
// one of the three ends.
class KRVSharingProgressDelegate {
public:
    virtual ~KRVSharingProgressDelegate() = default;
    virtual bool shareUpdateProgress(float progress, const KRVSharingProfileRef& profile,
                                     const KRVSharingCaptureInfoRef& captureInfo, qint64 bytesSent,
                                     qint64 totalSize) = 0;
    // `message` is what to tell the user; none for a quiet success.
    virtual void shareCompletedSuccessfully(const KRVSharingProfileRef& profile,
                                            const KRVSharingCaptureInfoRef& captureInfo,
                                            const std::optional<QString>& message) = 0;
    virtual void shareFailed(const KRVSharingProfileRef& profile,
                             const KRVSharingCaptureInfoRef& captureInfo,
                             const KRVSharingError& error) = 0;
    virtual void shareCancelled(const KRVSharingProfileRef& profile,
                                const KRVSharingCaptureInfoRef& captureInfo) = 0;
};

// A sign-in a plug-in's profile carries out in the browser. The application hands it the
// address the browser sends back, or cancels it.
class KRVSharingAuthFlow {
public:
    virtual ~KRVSharingAuthFlow() = default;
    virtual void cancel() = 0;
    virtual void resumeAuthorizationFlowWithURL(const QUrl& url) = 0;
    // The `state` its browser request carried: only a redirect that brings it back resumes
    // the flow. Empty for a flow that takes any redirect of its scheme.
    virtual QString state() const { return {}; }
};
// How a sign-in ended, for the plug-in that asked: the account's data, or an error.
using KRVSharingAuthCompletion =
    std::function<void(const QVariantMap& result, const std::optional<KRVSharingError>& error)>;

// The application's side of a sign-in a share needs. Plug-ins call it from any thread: it
// asks the person (on the main thread) and starts the profile's flow with `callback`; the
// plug-in then says how the flow ended, which closes what the application showed.
class KRVSharingAuthDelegate {
public:
    virtual ~KRVSharingAuthDelegate() = default;
    virtual void authenticationRequiredForProfile(const KRVSharingProfileRef& profile,
                                                  KRVSharingAuthCompletion callback) = 0;
    virtual void authenticationSucceededForProfileDict(const QVariantMap& profileDict) = 0;
    virtual void authenticationFailedForProfile(const KRVSharingProfileRef& profile,
                                                const KRVSharingError& error) = 0;
};

// Runs one share of a plug-in. `shareCapture` may return at once and report later from a
// thread of its own; it is called on a worker thread.
class KRVSharingShareHandler {
public:
    virtual ~KRVSharingShareHandler() = default;
    virtual void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                              KRVSharingProgressDelegate* delegate,
                              const KRVSharingProfileRef& profile) = 0;
    // What the sharing manager calls; a handler whose shares may need a sign-in answers it
    // and asks `authDelegate` (none where the program has no sign-in).
    virtual void shareCaptureWithAuthDelegate(const KRVSharingCaptureInfoRef& captureInfo,
                                              KRVSharingProgressDelegate* delegate,
                                              KRVSharingAuthDelegate* authDelegate,
                                              const KRVSharingProfileRef& profile) {
        (void)authDelegate;
        shareCapture(captureInfo, delegate, profile);
    }
    virtual bool canCancelShare() const { return false; }
    // Cancels the share of that capture, when it still runs.
    virtual void cancelShare(const QString& captureGuid) { (void)captureGuid; }
};

// A share plug-in: a shared object in the install tree's DefaultPlugins folder whose root
// object answers this interface.
class KRVSharingPlugin {
public:
    virtual ~KRVSharingPlugin() = default;
    virtual QString identifier() const = 0;
    virtual QString pluginName() const = 0;
    virtual QString humanReadableDescription() const = 0;
    // Type identifiers a file must conform to one of.
    virtual QStringList supportedUTITypes() const = 0;
    virtual QImage icon() const { return {}; }
    virtual QVariantMap defaultSettings() const { return {}; }
    // Keys of values the user types that are secrets (passwords, tokens).
    virtual QStringList secretSettingKeys() const { return {}; }
    // Its profiles read the account's destinations through a provider the program gives them.
    virtual bool wantsDestinationProvider() const { return false; }
    // The sign-in flow of a profile, started with the plug-in's completion; null when its
    // outputs need none.
    virtual std::shared_ptr<KRVSharingAuthFlow>
    authFlowWithCompletionHandler(const KRVSharingProfileRef& profile,
                                  KRVSharingAuthCompletion completion) {
        (void)profile;
        (void)completion;
        return nullptr;
    }
    // Null when the plug-in cannot share.
    virtual std::shared_ptr<KRVSharingShareHandler> createShareHandler() = 0;
    // The settings view of one profile; it writes into `profile` as the user edits. Null when
    // the plug-in has nothing to set.
    virtual QWidget* createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) {
        (void)profile;
        (void)parent;
        return nullptr;
    }
};

#define KRVSharingPlugin_iid "com.korvane.KRVSharing.Plugin/1.0"
Q_DECLARE_INTERFACE(KRVSharingPlugin, KRVSharingPlugin_iid)
