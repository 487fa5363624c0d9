#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QMutex>

#include <functional>
#include <memory>

#include <QSet>

// A program's side of a sign-in a share plug-in asks for: a wait window asking the person to
// finish in the browser, the profile's flow started half a second later with the plug-in's
// own completion, and the browser's address handed back to it. One sign-in at a time: a
// second request replaces the first. The editor shows a centred panel, the capture helper a
// window at the top right of the main screen.
class AuthenticationFlow : public KRVSharingAuthDelegate {
public:
    static constexpr int kCancelledCode = -3;
    enum class Placement { CentredPanel, TopRightWindow };
    using FlowMaker = std::function<std::shared_ptr<KRVSharingAuthFlow>(const KRVSharingProfileRef&,
                                                                        KRVSharingAuthCompletion)>;
    using NameOfProfile = std::function<QString(const QString& profileGuid)>;

    // The program's, over the process's outputs and their plug-ins.
    static AuthenticationFlow& shared();
    AuthenticationFlow(FlowMaker makeFlow, NameOfProfile nameOfProfile);
    void setPlacement(Placement placement) { m_placement = placement; }

    // Any thread.
    void authenticationRequiredForProfile(const KRVSharingProfileRef& profile,
                                          KRVSharingAuthCompletion callback) override;
    void authenticationSucceededForProfileDict(const QVariantMap& profileDict) override;
    void authenticationFailedForProfile(const KRVSharingProfileRef& profile,
                                        const KRVSharingError& error) override;

    // Main thread. The browser's redirect: it resumes the flow that waits, once, when it
    // brings back the flow's `state` (a flow without one takes any).
    bool resumeAuthorizationFlowWithURL(const QUrl& url);
    bool hasCurrentAuthFlow() const;
    // A sign-in's completion waits (from the request until the plug-in reports).
    bool isWaiting() const;
    // True once for a `state` a flow of this program carried: it is forgotten then, so a
    // redirect is redeemed at most once, and only by the program that sent it out.
    bool redeemIssuedState(const QString& state);
    // Calls the waiting completion with `result` and no error, and drops it.
    bool completeWaiting(const QVariantMap& result);
    // Calls the waiting completion with `error`, drops it and closes the window.
    bool failWaiting(const KRVSharingError& error);
    // The wait panel's Cancel: the flow is told, or the plug-in learns it was cancelled.
    void cancelWaiting();
    void dismissWaitingForAuthWindow();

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
    QSet<QString> m_issuedStates;
    Placement m_placement = Placement::CentredPanel;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
