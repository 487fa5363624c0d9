#include "Common/Sharing/AuthenticationFlow.h"

#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Windows/WaitingWindowController.h"
#include "Platform/Core/DispatchQueue.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("AuthenticationFlow", source);
}

} // namespace

AuthenticationFlow& AuthenticationFlow::shared() {
    static auto* flow = new AuthenticationFlow(
        [](const KRVSharingProfileRef& profile,
           KRVSharingAuthCompletion completion) -> std::shared_ptr<KRVSharingAuthFlow> {
            OutputManager& outputs = OutputManager::sharedOutputManager();
            KRVSharingPlugin* plugin = outputs.pluginManager().pluginForIdentifier(
                outputs.identifierForProfileGuid(profile->guid));
            return plugin ? plugin->authFlowWithCompletionHandler(profile, std::move(completion))
                          : nullptr;
        },
        [](const QString& guid) {
            return OutputManager::sharedOutputManager().nameForProfile(guid);
        });
    return *flow;
}

AuthenticationFlow::AuthenticationFlow(FlowMaker makeFlow, NameOfProfile nameOfProfile)
    : m_makeFlow(std::move(makeFlow)), m_nameOfProfile(std::move(nameOfProfile)) {}

void AuthenticationFlow::authenticationRequiredForProfile(const KRVSharingProfileRef& profile,
                                                          KRVSharingAuthCompletion callback) {
    {
        QMutexLocker lock(&m_mutex);
        m_authFlowCompletionBlock = std::move(callback);
    }
    Platform::DispatchQueue::main()->async([this, alive = std::weak_ptr<int>(m_alive), profile] {
        if (!alive.expired())
            authFlowOnMainThreadWithProfile(profile);
    });
}

void AuthenticationFlow::authFlowOnMainThreadWithProfile(const KRVSharingProfileRef& profile) {
    showWaitingForAuthWindowWithProfile(profile);
    quint64 request = 0;
    {
        QMutexLocker lock(&m_mutex);
        request = ++m_request;
    }
    // The panel is up before the browser takes the person away.
    Platform::after(std::chrono::milliseconds(500), Platform::DispatchQueue::main(),
                    [this, alive = std::weak_ptr<int>(m_alive), profile, request] {
                        if (alive.expired())
                            return;
                        KRVSharingAuthCompletion completion;
                        {
                            QMutexLocker lock(&m_mutex);
                            // Cancelled meanwhile (the plug-in was told) or replaced by a
                            // newer request: no flow starts for it.
                            if (request != m_request || !m_authFlowCompletionBlock)
                                return;
                            completion = m_authFlowCompletionBlock;
                        }
                        std::shared_ptr<KRVSharingAuthFlow> flow = m_makeFlow(profile, completion);
                        QMutexLocker lock(&m_mutex);
                        if (flow && !flow->state().isEmpty())
                            m_issuedStates.insert(flow->state());
                        m_currentAuthFlow = std::move(flow);
                    });
}

void AuthenticationFlow::showWaitingForAuthWindowWithProfile(const KRVSharingProfileRef& profile) {
    WaitingWindowController::initWaitingWindowWithPanelBehavior(m_placement ==
                                                                Placement::CentredPanel);
    WaitingWindowController* panel = WaitingWindowController::sharedWaitingWindow();
    if (!panel)
        return;
    panel->headerText()->setText(
        text("Sign in required to share to %1").arg(m_nameOfProfile(profile->guid)));
    panel->messageText()->setText(
        text("Please go to your browser window to finish signing into your account. If sign in "
             "has failed or been denied, please cancel and try again."));
    panel->resizeWindowForLayout();
    if (m_placement == Placement::CentredPanel)
        panel->center();
    else
        panel->moveToTopRightOfMainScreen();
    panel->startWaitingWithCancelBlock([this] { cancelWaiting(); });
}

void AuthenticationFlow::authenticationSucceededForProfileDict(const QVariantMap&) {
    Platform::DispatchQueue::main()->async([this, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.expired())
            dismissWaitingForAuthWindow();
    });
}

void AuthenticationFlow::authenticationFailedForProfile(const KRVSharingProfileRef&,
                                                        const KRVSharingError&) {
    authenticationSucceededForProfileDict({});
}

bool AuthenticationFlow::resumeAuthorizationFlowWithURL(const QUrl& url) {
    std::shared_ptr<KRVSharingAuthFlow> flow;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_currentAuthFlow)
            return false;
        // A page opened meanwhile neither ends the sign-in nor gets a sign-in of its own.
        const QString state = m_currentAuthFlow->state();
        if (!state.isEmpty() &&
            QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
            return false;
        m_issuedStates.remove(state);
        flow = std::exchange(m_currentAuthFlow, nullptr);
    }
    if (!flow)
        return false;
    flow->resumeAuthorizationFlowWithURL(url);
    return true;
}

void AuthenticationFlow::cancelWaiting() {
    std::shared_ptr<KRVSharingAuthFlow> flow;
    KRVSharingAuthCompletion completion;
    {
        QMutexLocker lock(&m_mutex);
        flow = m_currentAuthFlow;
        completion = m_authFlowCompletionBlock;
    }
    if (flow)
        flow->cancel();
    else if (completion)
        completion({}, KRVSharingError{{}, {}, {}, {}, QStringLiteral("Vistrel"), kCancelledCode});
    dismissWaitingForAuthWindow();
}

void AuthenticationFlow::dismissWaitingForAuthWindow() {
    if (WaitingWindowController* panel = WaitingWindowController::sharedWaitingWindow())
        panel->stopWaiting();
    QMutexLocker lock(&m_mutex);
    m_currentAuthFlow.reset();
    m_authFlowCompletionBlock = nullptr;
    // A redirect of a sign-in that ended redeems nothing any more.
    m_issuedStates.clear();
}

bool AuthenticationFlow::isWaiting() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<bool>(m_authFlowCompletionBlock);
}

bool AuthenticationFlow::hasCurrentAuthFlow() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<bool>(m_currentAuthFlow);
}

bool AuthenticationFlow::redeemIssuedState(const QString& state) {
    QMutexLocker lock(&m_mutex);
    return !state.isEmpty() && m_issuedStates.remove(state);
}

bool AuthenticationFlow::completeWaiting(const QVariantMap& result) {
    KRVSharingAuthCompletion completion;
    {
        QMutexLocker lock(&m_mutex);
        completion = std::exchange(m_authFlowCompletionBlock, nullptr);
    }
    if (!completion)
        return false;
    completion(result, std::nullopt);
    return true;
}

bool AuthenticationFlow::failWaiting(const KRVSharingError& error) {
    std::shared_ptr<KRVSharingAuthFlow> flow;
    KRVSharingAuthCompletion completion;
    {
        QMutexLocker lock(&m_mutex);
        flow = std::exchange(m_currentAuthFlow, nullptr);
        completion = std::exchange(m_authFlowCompletionBlock, nullptr);
    }
    // The plug-in hears of it once: from its flow when one runs, else from here.
    if (flow)
        flow->cancel();
    else if (completion)
        completion({}, error);
    dismissWaitingForAuthWindow();
    return flow || completion;
}
