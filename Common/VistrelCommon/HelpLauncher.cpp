/*
 * Opens help through two functions handed in at construction, one that probes the network and one
 * that opens a URL. A request is counted first, then the host named in the preferences is probed,
 * and the answer picks the redirect link or the offline document. One launcher serves the process:
 * shared() creates it on first use and setShared() overwrites it, both under one mutex.
 */
#include "Common/VistrelCommon/HelpLauncher.h"

#include "Common/VistrelCommon/BundleVistrelCommon.h"
#include "Common/VistrelCommon/HelpRedirects.h"
#include "Common/VistrelCommon/VistrelKRVRedirecter.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

#include <QFileInfo>

#include <mutex>
#include <netdb.h>
#include <sys/socket.h>

namespace {

// Guards the pointer in sharedLauncher(); hold it for every read or write of that pointer.
std::mutex sharedMutex;

HelpLauncher*& sharedLauncher() {
    static HelpLauncher* launcher = nullptr;
    return launcher;
}

} // namespace

HelpLauncher::HelpLauncher()
    : HelpLauncher(&HelpLauncher::hostIsReachable, &VistrelKRVRedirecter::openWithDefaultHandler,
                   offlineDocumentPath()) {}

QString HelpLauncher::offlineDocumentPath() {
    const auto bundle = BundleVistrelCommon::vistrelCommonBundle();
    return bundle ? bundle->resourcePath(QLatin1String(kOfflineHelpResource)) : QString();
}

HelpLauncher::HelpLauncher(Reachability reachability, Opener opener, QString offlineDocumentPath)
    : m_reachability(std::move(reachability)), m_opener(std::move(opener)),
      m_offlineDocumentPath(std::move(offlineDocumentPath)) {}

void HelpLauncher::launchHelpWithRedirect(const QString& tag) const {
    // Posted before the probe, so a request counts even when nothing can be opened.
    Platform::NotificationCenter::defaultCenter().post(QLatin1String(kVistrelIncrementHelpCount));
    if (m_reachability && m_reachability(reachabilityHost())) {
        VistrelKRVRedirecter::launchKRVURLRedirectTag(tag, m_opener);
        return;
    }
    // Reached when the probe fails or none was given. An empty path, as offlineDocumentPath()
    // gives without a bundle, or a missing file ends the request silently.
    if (m_opener && !m_offlineDocumentPath.isEmpty() && QFileInfo(m_offlineDocumentPath).isFile())
        m_opener(QUrl::fromLocalFile(m_offlineDocumentPath));
}

HelpLauncher& HelpLauncher::shared() {
    const std::lock_guard lock(sharedMutex);
    HelpLauncher*& launcher = sharedLauncher();
    if (!launcher)
        launcher = new HelpLauncher; // lives as long as the process
    return *launcher;
}

void HelpLauncher::setShared(const HelpLauncher& launcher) {
    const std::lock_guard lock(sharedMutex);
    HelpLauncher*& current = sharedLauncher();
    // Assigned in place, so references already handed out by shared() stay valid and see the new
    // functions.
    if (current)
        *current = launcher;
    else
        current = new HelpLauncher(launcher);
}

QString HelpLauncher::reachabilityHost() {
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    static std::once_flag once;
    // Registration has to precede the read below, as the default is what an unset preference
    // yields.
    std::call_once(once, [&defaults] {
        defaults.registerDefaults(
            {{QLatin1String(kReachabilityHostKey), QString::fromLatin1(kDefaultReachabilityHost)}});
    });
    return defaults.stringForKey(QLatin1String(kReachabilityHostKey));
}

// Reachable means that the name resolves: no connection is made. The lookup blocks the calling
// thread until the resolver answers.
bool HelpLauncher::hostIsReachable(const QString& host) {
    if (host.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only address families this machine has configured count, as a host behind no
    // interface is not reachable.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* result = nullptr;
    const QByteArray name = host.toUtf8();
    const int status = ::getaddrinfo(name.constData(), "443", &hints, &result);
    if (result)
        ::freeaddrinfo(result);
    return status == 0;
}
