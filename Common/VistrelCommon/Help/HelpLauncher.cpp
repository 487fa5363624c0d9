/*
 * Counts a help request, then sends it to the redirecter or to the local document, depending on
 * what the reachability callback answers at that moment. The callbacks and the document path are
 * given at construction, so a launcher can run without the real network or desktop. One
 * process-wide instance is created on first use and guarded by a mutex.
 */
#include "Common/VistrelCommon/Help/HelpLauncher.h"

#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Libraries/KRVCloud/KRVNetwork.h"
#include "Platform/Core/NotificationCenter.h"

#include <QFileInfo>

#include <mutex>

namespace {

std::mutex sharedMutex;

// Callers hold sharedMutex, because the pointer is read and set through the returned reference.
HelpLauncher*& sharedLauncher() {
    static HelpLauncher* launcher = nullptr;
    return launcher;
}

} // namespace

HelpLauncher::HelpLauncher()
    : HelpLauncher(&HelpLauncher::networkIsOnline, &VistrelKRVRedirecter::openWithDefaultHandler,
                   offlineDocumentPath()) {}

QString HelpLauncher::offlineDocumentPath() {
    const auto bundle = BundleVistrelCommon::vistrelCommonBundle();
    return bundle ? bundle->resourcePath(QLatin1String(kOfflineHelpResource)) : QString();
}

HelpLauncher::HelpLauncher(Reachability reachability, Opener opener, QString offlineDocumentPath)
    : m_reachability(std::move(reachability)), m_opener(std::move(opener)),
      m_offlineDocumentPath(std::move(offlineDocumentPath)) {}

void HelpLauncher::launchHelpWithRedirect(const QString& tag) const {
    // Posted before the branches, so a request counts even when nothing can be opened.
    Platform::NotificationCenter::defaultCenter().post(QLatin1String(kVistrelIncrementHelpCount));
    if (m_reachability && m_reachability()) {
        VistrelKRVRedirecter::launchKRVURLRedirectTag(tag, m_opener);
        return;
    }
    // The path is empty when no bundle was found; then, or when the file is absent, the request
    // ends here without an opening.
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
    // Assigning into the existing object keeps references already handed out by shared() valid.
    if (current)
        *current = launcher;
    else
        current = new HelpLauncher(launcher);
}

bool HelpLauncher::reachabilityMeansOnline(QNetworkInformation::Reachability reachability) {
    return reachability == QNetworkInformation::Reachability::Online;
}

bool HelpLauncher::networkIsOnline() {
    // The cast carries the value over as it is, so systemReachability() has to use the numbering
    // of Qt's enum.
    return reachabilityMeansOnline(
        QNetworkInformation::Reachability(KRVNetwork::systemReachability()));
}
