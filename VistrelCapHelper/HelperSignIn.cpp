/*
 * Sorts each forwarded redirect to the one place that can use it: the authorization flow in
 * progress, the Dropbox path, or the sign-in of the active account. The flow is asked first, and
 * what it declines is told apart by scheme. All paths share the one AuthenticationFlow, whose wait
 * ends by completion or by failure.
 */
#include "VistrelCapHelper/HelperSignIn.h"

#include "Common/Cloud/VistrelCloud.h"
#include "Common/Sharing/AuthenticationFlow.h"
#include "Libraries/KRVCloud/KRVAccount.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>

namespace {

constexpr const char* kOwnSchemePrefix = "com.korvane.vistrel";

} // namespace

HelperSignIn::HelperSignIn(AuthenticationFlow& flow, Services services)
    : m_flow(flow), m_services(std::move(services)) {}

bool HelperSignIn::isDropboxRedirect(const QUrl& url) {
    // "db-" and the application key; the helper has no Dropbox client and so no key.
    return url.scheme().startsWith(QLatin1String("db-"), Qt::CaseInsensitive);
}

void HelperSignIn::handleURLEvent(const QUrl& url) {
    // The tests further down go by the scheme, so an address without one, such as "/path?code=1",
    // is logged and dropped here.
    if (!url.isValid() || url.scheme().isEmpty()) {
        Platform::log(QStringLiteral("Ignored a forwarded address that is no URL"));
        return;
    }
    if (m_flow.resumeAuthorizationFlowWithURL(url))
        return;
    // The wait in this helper is ended first, then the editor gets the full address, encoded so
    // that its parameters survive as text.
    if (isDropboxRedirect(url)) {
        completeDropboxAuthWithURL(url);
        if (m_services.completeDropboxAuthInEditor)
            m_services.completeDropboxAuthInEditor(url.toString(QUrl::FullyEncoded));
        return;
    }
    processURL(url);
}

void HelperSignIn::processURL(const QUrl& url) {
    if (!m_flow.isWaiting() ||
        !url.scheme().startsWith(QLatin1String(kOwnSchemePrefix), Qt::CaseInsensitive))
        return;
    const QVariantMap parameters = VistrelCloud::parametersFromURL(url);
    const QString code = parameters.value(QStringLiteral("code")).toString();
    const std::shared_ptr<KRVAccount> account =
        m_services.activeAccount ? m_services.activeAccount() : nullptr;
    // These tests come before the state is redeemed, because a state counts once: a redirect
    // without a code, or for an account not signed out, must not use it up.
    if (code.isEmpty() || !account || account->status() != KRVAccount::kStatusSignedOut)
        return;
    if (!m_flow.redeemIssuedState(parameters.value(QStringLiteral("state")).toString())) {
        Platform::log(QStringLiteral("Ignored a sign-in redirect this helper did not ask for"));
        return;
    }
    // The answer may come after this object is gone. The weak pointer is therefore tested on the
    // main queue, right before m_flow is touched.
    account->signInWithAuthorizationCode(
        code, parameters.value(QStringLiteral("state")).toString(),
        [this, alive = std::weak_ptr<int>(m_alive)](bool ok, const Platform::Error& error) {
            if (!ok || !error.isNull())
                return; // the window stays until the share reports or the person cancels
            Platform::DispatchQueue::main()->async([this, alive] {
                if (!alive.expired())
                    m_flow.completeWaiting({});
            });
        });
}

void HelperSignIn::completeDropboxAuthWithURL(const QUrl&) {
    // With neither a wait nor a flow there is nobody to tell, so no error is raised.
    if (!m_flow.isWaiting() && !m_flow.hasCurrentAuthFlow())
        return;
    // No Dropbox client runs here: the share that waits learns so instead of waiting on.
    m_flow.failWaiting(
        KRVSharingError{QCoreApplication::translate("HelperSignIn", "Error connecting to Dropbox"),
                        QCoreApplication::translate("HelperSignIn", "No Dropbox client."),
                        {},
                        {},
                        QStringLiteral("com.korvane.vistrel.Dropbox"),
                        1});
}
