#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QMutex>

#include <functional>
#include <memory>

// The editor's side of a sign-in a share plug-in asks for: a wait panel asking the person to
// finish in the browser, the profile's flow started half a second later with the plug-in's
// own completion, and the browser's address handed back to it. One sign-in at a time: a
// second request replaces the first.
class AuthenticationFlow : public KRVSharingAuthDelegate {
public:
    static constexpr int kCancelledCode = -3;
    using FlowMaker = std::function<std::shared_ptr<KRVSharingAuthFlow>(const KRVSharingProfileRef&, KRVSharingAuthCompletion)>;
    using NameOfProfile = std::function<QString(const QString& profileGuid)>;

    // The editor's, over the process's outputs and their plug-ins.
    static AuthenticationFlow& shared();
    AuthenticationFlow(FlowMaker makeFlow, NameOfProfile nameOfProfile);

    // Any thread.
    void authenticationRequiredForProfile(const KRVSharingProfileRef& profile, KRVSharingAuthCompletion callback) override;
    void authenticationSucceededForProfileDict(const QVariantMap& profileDict) override;
    void authenticationFailedForProfile(const KRVSharingProfileRef& profile, const KRVSharingError& error) override;

    // Main thread. The browser's redirect: it resumes the flow that waits, once.
    bool resumeAuthorizationFlowWithURL(const QUrl& url);
    // The wait panel's Cancel: the flow is told, or the plug-in learns it was cancelled.
    void cancelWaiting();
    void dismissWaitingForAuthWindow();
    bool isWaiting() const;

private:
    void authFlowOnMainThreadWithProfile(const KRVSharingProfileRef& profile);
    void showWaitingForAuthWindowWithProfile(const KRVSharingProfileRef& profile);

    FlowMaker m_makeFlow;
    NameOfProfile m_nameOfProfile;
    mutable QMutex m_mutex;
    std::shared_ptr<KRVSharingAuthFlow> m_currentAuthFlow;
    KRVSharingAuthCompletion m_authFlowCompletionBlock;
    // Tells a delayed start which request it belongs to.
    quint64 m_request = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
