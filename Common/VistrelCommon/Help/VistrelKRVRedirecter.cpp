#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"

#include "Common/VistrelCommon/Help/RedirectBuilderStandIn.h"
#include "Platform/Core/UserDefaults.h"

#include "Platform/Desktop/Workspace.h"

#include <mutex>

void VistrelKRVRedirecter::registerDefaults() {
    static std::once_flag once;
    std::call_once(once, [] { registerDefaults(Platform::UserDefaults::standardUserDefaults()); });
}

void VistrelKRVRedirecter::registerDefaults(Platform::UserDefaults& store) {
    store.registerDefaults({{QLatin1String(kRedirectURLKey), QString::fromLatin1(defaultBaseURL)}});
}

QString VistrelKRVRedirecter::krvURLStringForTag(const QString& tag) {
    return RedirectBuilderStandIn::defaultBuilder().redirectStringWithTarget(tag);
}

QUrl VistrelKRVRedirecter::krvURLForTag(const QString& tag) {
    return RedirectBuilderStandIn::defaultBuilder().redirectURLWithTarget(tag);
}

bool VistrelKRVRedirecter::launchKRVURLRedirectTag(const QString& tag) {
    return launchKRVURLRedirectTag(tag, &openWithDefaultHandler);
}

bool VistrelKRVRedirecter::launchKRVURLRedirectTag(const QString& tag, const Opener& opener) {
    return opener && opener(krvURLForTag(tag));
}

void VistrelKRVRedirecter::updateBase(const QString& host) {
    registerDefaults();
    Platform::UserDefaults::standardUserDefaults().setObject(host, QLatin1String(kRedirectURLKey));
}

bool VistrelKRVRedirecter::openWithDefaultHandler(const QUrl& url) {
    return Platform::Workspace::shared().openUrl(url);
}
