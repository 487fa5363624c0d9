/*
 * Sorts an address by who can take it and passes it to the first match: the waiting flow, a
 * waiting share, the helper, one of the two code-redeeming sign-ins, or the capture of an image or
 * page. The order matters, since the tests on state come before those on the scheme. The two
 * sign-in completions redeem their state through the same store and hand their outcome to one
 * shared completion block, which is emptied before it runs. Image downloads are kept in a list of
 * this object, which owns them while they run.
 */
#include "QuorbitEditor/Shell/EditorURLRouter.h"

#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Network/WebFetch.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"

#include <QCoreApplication>
#include <QFileInfo>

const char* const EditorURLRouter::kOwnSchemePrefix = "com.korvane.vistrel";
const char* const EditorURLRouter::kWebPageCaptureStartNotification =
    "com.korvane.vistrel.webPageCaptureStart";
const char* const EditorURLRouter::kWebPageCaptureURLKey = "webPageCaptureURLKey";

EditorURLRouter::EditorURLRouter(Services services, Configuration configuration)
    : m_services(std::move(services)), m_configuration(std::move(configuration)) {}

// Defined here because the header only declares WebFetch, and destroying the list of unique_ptr
// needs the complete type.
EditorURLRouter::~EditorURLRouter() = default;

QString EditorURLRouter::dropboxRedirectScheme() const {
    return QStringLiteral("db-") + m_configuration.dropboxAppKey;
}

// Finished downloads stay in the list until the next image capture removes them, so the list's
// size would count too many.
int EditorURLRouter::runningDownloadCount() const {
    int count = 0;
    for (const auto& download : m_downloads)
        count += download && !download->isFinished() ? 1 : 0;
    return count;
}

void EditorURLRouter::handleGetURLEvent(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    // A relative address such as "photo.png" passes as a valid QUrl but has no scheme, so the
    // scheme is tested too.
    if (!url.isValid() || url.scheme().isEmpty()) {
        Platform::log("Ignored the address \"%@\": it is no URL", text);
        return;
    }
    if (m_services.activateEditor)
        m_services.activateEditor();
    const QString state = SignInStates::stateOf(url);
    // A waiting flow takes only its own redirect, so a page opened meanwhile neither ends it
    // nor gets a sign-in that is not its own.
    if (m_currentAuthFlow && !state.isEmpty() && state == m_currentAuthFlow->state()) {
        // Moving the flow out empties the member before the flow resumes, so a new flow set during
        // the call is not lost. The local pointer keeps the old flow alive until it returns.
        const std::shared_ptr<AuthorizationFlow> flow = std::move(m_currentAuthFlow);
        flow->resumeAuthorizationFlowWithURL(url);
        return;
    }
    if (m_services.resumeShareSignIn && m_services.resumeShareSignIn(url))
        return;
    const QString scheme = url.scheme();
    const auto forward = [this, &url] {
        if (m_services.forwardToHelper)
            m_services.forwardToHelper(url.toString(QUrl::FullyEncoded));
    };
    if (!m_configuration.googleRedirectScheme.isEmpty() &&
        scheme.compare(m_configuration.googleRedirectScheme, Qt::CaseInsensitive) == 0) {
        forward();
        return;
    }
    // Each sign-in is redeemed by the process that started it, only: a redirect whose state
    // the editor issued stays here, any other goes to the helper (which knows its own).
    const bool ours = m_states.owns(state);
    if (scheme.startsWith(QLatin1String(kOwnSchemePrefix), Qt::CaseInsensitive)) {
        if (ours)
            completeOAuthWithURL(url);
        else
            forward();
        return;
    }
    // With an empty key the scheme to match would be a bare "db-", which any scheme starting that
    // way would fit.
    if (!m_configuration.dropboxAppKey.isEmpty() &&
        scheme.startsWith(dropboxRedirectScheme(), Qt::CaseInsensitive)) {
        if (ours)
            completeDropboxAuthWithURL(url);
        else
            forward();
        return;
    }
    processUrl(url);
}

void EditorURLRouter::processUrl(const QUrl& url) {
    // The suffix is taken from the path alone, so "/a/photo.png?w=200" still gives "png".
    if (StringAdditions::isImageForExtension(QFileInfo(url.path()).suffix())) {
        captureImageAtURL(url);
        return;
    }
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kWebPageCaptureStartNotification), nullptr,
        {{QString::fromLatin1(kWebPageCaptureURLKey), url.toString(QUrl::FullyEncoded)}});
}

void EditorURLRouter::captureImageAtURL(const QUrl& url) {
    Platform::WebFetch::Options options;
    // processUrl passes on addresses of any scheme, so the limit to web addresses is set here.
    options.schemes = {QStringLiteral("http"), QStringLiteral("https")};
    options.maxBytes = Platform::Limits::kMaxWebFetchBytes;
    // A page served under an image's name is not downloaded whole.
    options.acceptHead = [](const QByteArray& head) {
        return !Platform::ImageCodecs::typeIdentifierOfData(head).isEmpty();
    };
    // Finished downloads go here, never inside their own answer.
    m_downloads.remove_if([](const auto& download) { return !download || download->isFinished(); });
    // The list owns the download, which must outlive this method. Adding or removing other entries
    // leaves this iterator valid.
    auto slot = m_downloads.emplace(m_downloads.end());
    *slot = Platform::WebFetch::start(
        url, std::move(options),
        [this, url](std::optional<QByteArray> body, const Platform::Error& error) {
            // Decoding checks the image's size against the limits before it allocates.
            std::optional<Platform::ImageCodecs::Decoded> decoded;
            // Starts as the download's error, so the log names that when there is no body and the
            // decoder's error otherwise.
            Platform::Error decodeError = error;
            if (body)
                decoded = Platform::ImageCodecs::read(*body, &decodeError);
            if (!decoded) {
                Platform::log("The image at %@ was not opened: %@", url.toString(),
                              decodeError.description());
                if (m_services.beep)
                    m_services.beep();
                return;
            }
            if (m_services.openImage)
                m_services.openImage(decoded->bitmap);
        });
}

void EditorURLRouter::completeOAuthWithURL(const QUrl& url) {
    const QString code = SignInStates::parameter(url, QStringLiteral("code"));
    // These checks come before the redeeming, so a redirect that fails them does not use up its
    // state.
    if (code.isEmpty() || !m_services.activeAccountStatus ||
        m_services.activeAccountStatus() != 1 || !m_services.signInWithAuthorizationCode)
        return;
    // Redeemed once: the same redirect opened again signs nobody in a second time.
    const QString state = SignInStates::stateOf(url);
    if (!m_states.redeem(state))
        return;
    m_services.signInWithAuthorizationCode(
        code, state, [this](bool ok, const Platform::Error& error) {
            if (!ok || !error.isNull() || m_currentAuthFlow || !m_authFlowCompletionBlock)
                return;
            const SignInCompletion block = std::move(m_authFlowCompletionBlock);
            // A moved-from std::function has an unspecified value, so only this assignment makes
            // hasAuthFlowCompletionBlock() reliably false while the block runs.
            m_authFlowCompletionBlock = nullptr;
            block({}, {});
        });
}

void EditorURLRouter::completeDropboxAuthWithURL(const QUrl& url) {
    // The block is tested first: when nobody waits, the state is not redeemed.
    if (!m_authFlowCompletionBlock || !m_states.redeem(SignInStates::stateOf(url)))
        return;
    if (m_services.activateEditor)
        m_services.activateEditor();
    DropboxRedirectResult result;
    if (m_services.handleDropboxRedirect)
        result = m_services.handleDropboxRedirect(url);
    else
        result.error = {QStringLiteral("com.korvane.vistrel.Dropbox"),
                        1,
                        QStringLiteral("No Dropbox client."),
                        {},
                        {}};
    const SignInCompletion block = std::move(m_authFlowCompletionBlock);
    m_authFlowCompletionBlock = nullptr;
    // Success needs both a null error and an account id.
    if (!result.error.isNull() || result.accountId.isEmpty()) {
        if (m_services.showAlert)
            m_services.showAlert(
                QCoreApplication::translate("EditorURLRouter", "Error connecting to Dropbox"),
                result.error.message);
        // The share that waits learns it failed, instead of waiting on.
        block({}, result.error);
    } else {
        // The account is authorized before the block runs, so the waiting share continues only
        // after that call.
        if (m_services.authorizeDropboxFromKeychain)
            m_services.authorizeDropboxFromKeychain(result.accountId);
        block({{QStringLiteral("userId"), result.accountId}}, {});
    }
    // Reached on success and on failure alike, after the block has returned.
    if (m_services.dismissWaitingForAuthWindow)
        m_services.dismissWaitingForAuthWindow();
}
