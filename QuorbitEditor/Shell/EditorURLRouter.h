#pragma once

#include "Platform/Core/Error.h"
#include "QuorbitEditor/Shell/SignInFlows.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <list>
#include <memory>

namespace Platform {
class Bitmap;
class WebFetch;
} // namespace Platform

// Where an address the desktop hands the editor goes: the waiting sign-in, the capture
// helper, the editor's own sign-ins, a new image document or a web-page capture.
class EditorURLRouter {
public:
    static const char* const kOwnSchemePrefix; // "com.korvane.vistrel"
    static const char* const kWebPageCaptureStartNotification;
    static const char* const kWebPageCaptureURLKey;

    struct DropboxRedirectResult {
        QString accountId; // empty on an error
        Platform::Error error;
    };
    using SignInCompletion =
        std::function<void(const QVariantMap& result, const Platform::Error& error)>;

    // What the router uses of the editor and of the outside sign-in clients.
    struct Services {
        std::function<void(const QString& url)> forwardToHelper;
        std::function<void()> activateEditor;
        // The browser sign-in a share of this program waits for takes its own redirect.
        std::function<bool(const QUrl& url)> resumeShareSignIn;
        // The status of the active cloud account; 1 is the one that may sign in.
        std::function<int()> activeAccountStatus;
        // Redeems the code of the sign-in that carried `state` (its PKCE verifier is the
        // account's); the completion runs on the main thread.
        std::function<void(const QString& code, const QString& state,
                           std::function<void(bool ok, const Platform::Error&)>)>
            signInWithAuthorizationCode;
        std::function<DropboxRedirectResult(const QUrl& url)> handleDropboxRedirect;
        std::function<void(const QString& accountId)> authorizeDropboxFromKeychain;
        std::function<void(const QString& title, const QString& text)> showAlert;
        std::function<void()> dismissWaitingForAuthWindow;
        std::function<void()> beep;
        std::function<void(const Platform::Bitmap& bitmap)> openImage;
    };

    struct Configuration {
        QString googleRedirectScheme; // the cloud-drive sign-in's scheme, exactly
        QString dropboxAppKey;        // the Dropbox scheme is "db-" and this key
    };

    EditorURLRouter(Services services, Configuration configuration);
    ~EditorURLRouter();
    EditorURLRouter(const EditorURLRouter&) = delete;
    EditorURLRouter& operator=(const EditorURLRouter&) = delete;

    // An address opened with the editor.
    void handleGetURLEvent(const QString& text);
    void processUrl(const QUrl& url);
    // Reads an http or https image within the download limits into a new document; anything
    // else, or data that does not decode, beeps.
    void captureImageAtURL(const QUrl& url);
    void completeOAuthWithURL(const QUrl& url);
    // Also what the capture helper calls for a Dropbox redirect it received.
    void completeDropboxAuthWithURL(const QUrl& url);

    // A sign-in of the cloud-drive import or a share waits for its redirect.
    void setCurrentAuthFlow(std::shared_ptr<AuthorizationFlow> flow) {
        m_currentAuthFlow = std::move(flow);
    }
    const std::shared_ptr<AuthorizationFlow>& currentAuthFlow() const { return m_currentAuthFlow; }
    // A share sign-in through the maker's account or Dropbox waits: its request carries
    // `state`, issued by signInStates().
    void setAuthFlowCompletionBlock(SignInCompletion block) {
        m_authFlowCompletionBlock = std::move(block);
    }
    bool hasAuthFlowCompletionBlock() const { return static_cast<bool>(m_authFlowCompletionBlock); }
    SignInStates& signInStates() { return m_states; }

    QString dropboxRedirectScheme() const;
    // The image downloads under way.
    int runningDownloadCount() const;

private:
    Services m_services;
    Configuration m_configuration;
    SignInStates m_states;
    std::shared_ptr<AuthorizationFlow> m_currentAuthFlow;
    SignInCompletion m_authFlowCompletionBlock;
    std::list<std::unique_ptr<Platform::WebFetch>> m_downloads;
};
