#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QMutex>

#include <memory>

class KRVAccount;

// The account's browser sign-in for a share: the authorize page opened with a fresh
// `state`, the redirect that brings it back redeemed once, and the plug-in's completion told
// exactly once (signed in, failed or cancelled).
class AccountAuthFlow : public KRVSharingAuthFlow,
                        public std::enable_shared_from_this<AccountAuthFlow> {
public:
    // Null when the account cannot sign in (no client id, or the browser did not open); the
    // completion has been told why then.
    static std::shared_ptr<AccountAuthFlow> start(std::shared_ptr<KRVAccount> account,
                                                  KRVSharingAuthCompletion completion);

    QString state() const override { return m_state; }
    void resumeAuthorizationFlowWithURL(const QUrl& url) override;
    void cancel() override;

private:
    void finish(const QVariantMap& result, const std::optional<KRVSharingError>& error);

    std::shared_ptr<KRVAccount> m_account;
    QString m_state;
    QMutex m_mutex;
    KRVSharingAuthCompletion m_completion;
};
