#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class AuthenticationFlow;
class KRVAccount;

// The capture helper's side of a share's browser sign-in: the redirects the editor forwards.
// The helper is registered for no address scheme of its own, so every address it handles
// came through its server from the editor (whose executable the server checks).
class HelperSignIn {
public:
    struct Services {
        // Hands a Dropbox redirect on to the editor, which holds the only Dropbox sign-in.
        std::function<void(const QString& url)> completeDropboxAuthInEditor;
        std::function<std::shared_ptr<KRVAccount>()> activeAccount;
    };
    HelperSignIn(AuthenticationFlow& flow, Services services);

    // Main thread. The waiting flow takes its own redirect; a Dropbox redirect ends the wait
    // with an error and goes on to the editor; anything else is a maker-account redirect.
    void handleURLEvent(const QUrl& url);
    // Redeems the code of a redirect only while a sign-in waits, and only for a `state` a
    // flow of this helper carried out (once); a redirect of any other origin is ignored.
    void processURL(const QUrl& url);
    void completeDropboxAuthWithURL(const QUrl& url);

    static bool isDropboxRedirect(const QUrl& url);

private:
    AuthenticationFlow& m_flow;
    Services m_services;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
