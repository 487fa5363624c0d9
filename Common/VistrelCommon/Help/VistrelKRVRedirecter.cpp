/*
 * Turns a tag into a redirect link on the stored host and hands it to an opener. Link making meets
 * in builder(), which sets up a new KRVRedirectBuilder per call, so a host stored by updateBase
 * counts from the next link on.
 */
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"

#include "Libraries/KRVCloud/KRVRedirectBuilder.h"
#include "Platform/Core/UserDefaults.h"

#include "Platform/Desktop/Workspace.h"

#include <mutex>

void VistrelKRVRedirecter::registerDefaults() {
    static std::once_flag once;
    // The lambda calls the overload that takes a store, so the once flag is not entered again from
    // inside.
    std::call_once(once, [] { registerDefaults(Platform::UserDefaults::standardUserDefaults()); });
}

void VistrelKRVRedirecter::registerDefaults(Platform::UserDefaults& store) {
    store.registerDefaults({{QLatin1String(kRedirectURLKey), QString::fromLatin1(defaultBaseURL)}});
}

namespace {

// The redirect builder of the configured program on the stored host, read each time; a stored
// value with a scheme, path or port is not a bare host, and the default host applies.
KRVRedirectBuilder builder() {
    VistrelKRVRedirecter::registerDefaults();
    const QString host = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QLatin1String(VistrelKRVRedirecter::kRedirectURLKey));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    // A value such as host:8080 or host/path fails here and the default host is used.
    const bool bare = !host.isEmpty() && url.isValid() && !url.host().isEmpty() &&
                      !host.contains(QLatin1Char(':')) && !host.contains(QLatin1Char('/'));
    // Passes on url.host() and not the raw text, so the builder gets the form Qt normalised, for
    // example in lower case.
    return KRVRedirectBuilder(KRVRedirectBuilder::defaultRedirectConfiguration(),
                              bare ? url.host()
                                   : QString::fromLatin1(VistrelKRVRedirecter::defaultBaseURL));
}

} // namespace

QString VistrelKRVRedirecter::krvURLStringForTag(const QString& tag) {
    return builder().redirectStringWithTarget(tag);
}

QUrl VistrelKRVRedirecter::krvURLForTag(const QString& tag) {
    return builder().redirectURLWithTarget(tag);
}

bool VistrelKRVRedirecter::launchKRVURLRedirectTag(const QString& tag) {
    return launchKRVURLRedirectTag(tag, &openWithDefaultHandler);
}

bool VistrelKRVRedirecter::launchKRVURLRedirectTag(const QString& tag, const Opener& opener) {
    // An empty opener gives false before a link is built.
    return opener && opener(krvURLForTag(tag));
}

void VistrelKRVRedirecter::updateBase(const QString& host) {
    registerDefaults();
    // The text is stored as given and judged only when builder() reads it, so a value with a slash
    // stays in the preferences while links use the default host.
    Platform::UserDefaults::standardUserDefaults().setObject(host, QLatin1String(kRedirectURLKey));
}

bool VistrelKRVRedirecter::openWithDefaultHandler(const QUrl& url) {
    return Platform::Workspace::shared().openUrl(url);
}
