/*
 * Signs an account in through the browser and tells the share's completion how it ended. start()
 * makes a random state, opens the authorize page with it and returns the flow; the redirect comes
 * back through resumeAuthorizationFlowWithURL(), which checks the state and has the account redeem
 * the code. Once a flow exists, success, failure and cancel() end in finish(), which takes the
 * completion out under the mutex, so a second ending finds none and does nothing.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/AccountSignIn/AccountAuthFlow.h"

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Workspace.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("PlendorPlugin", source);
}

KRVSharingError signInError(const QString& reason) {
    return KRVSharingError{text("Unable to sign in"),
                           reason,
                           {},
                           {},
                           QString::fromLatin1(KRVAccount::kErrorDomain),
                           1};
}

} // namespace

std::shared_ptr<AccountAuthFlow> AccountAuthFlow::start(std::shared_ptr<KRVAccount> account,
                                                        KRVSharingAuthCompletion completion) {
    if (!account || !account->isConfigured()) {
        if (completion)
            completion({}, signInError(text("Signing in is not set up in this build.")));
        return nullptr;
    }
    auto flow = std::make_shared<AccountAuthFlow>();
    flow->m_account = std::move(account);
    // Unguessable, so that no page can hand this sign-in a code of its own.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Four 32-bit words are 16 bytes, written as 32 hex digits that need no escaping in a URL.
    flow->m_state =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    // Set before the browser is opened, so that finish() has a completion to call when opening
    // fails.
    flow->m_completion = std::move(completion);
    const QUrl url = flow->m_account->authorizationURLWithState(flow->m_state);
    if (url.isEmpty() || !Platform::Workspace::shared().openUrl(url)) {
        flow->finish({}, signInError(text("The browser could not be opened to sign in.")));
        return nullptr;
    }
    return flow;
}

void AccountAuthFlow::resumeAuthorizationFlowWithURL(const QUrl& url) {
    const QUrlQuery query(url);
    // A redirect with another state leaves the flow waiting: the completion stays in place and the
    // right redirect can still end it.
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        Platform::log(QStringLiteral("A sign-in redirect with another state was not taken"));
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        finish({}, signInError(text("The sign-in was denied or did not finish.")));
        return;
    }
    // The programs drop a flow once they handed it its redirect: it lives on until the
    // account answered.
    const std::shared_ptr<AccountAuthFlow> self = shared_from_this();
    const std::shared_ptr<KRVAccount> account = m_account;
    account->signInWithAuthorizationCode(
        code, m_state, [self, account](bool ok, const Platform::Error& error) {
            // Success needs both `ok` and a null error; otherwise the account's own message is
            // passed on, or a general one when it is empty.
            if (ok && error.isNull())
                self->finish({{QStringLiteral("userName"), account->userName()},
                              {QStringLiteral("emailAddress"), account->emailAddress()}},
                             std::nullopt);
            else
                self->finish({}, signInError(error.message.isEmpty() ? text("The sign-in failed.")
                                                                     : error.message));
        });
}

void AccountAuthFlow::cancel() {
    finish({},
           KRVSharingError{text("Sign-in cancelled"), {}, {}, {}, QStringLiteral("Vistrel"), -3});
}

void AccountAuthFlow::finish(const QVariantMap& result,
                             const std::optional<KRVSharingError>& error) {
    KRVSharingAuthCompletion completion;
    {
        // Only the exchange runs under the lock. QMutex is not recursive, so a completion that
        // called cancel() from inside it would hang.
        QMutexLocker lock(&m_mutex);
        completion = std::exchange(m_completion, nullptr);
    }
    if (completion)
        completion(result, error);
}
