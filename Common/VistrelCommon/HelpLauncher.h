#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens help for a topic tag: the redirect link when the network is reachable, else the
// offline help document whole (the tag plays no part offline). Each call posts
// "vistrelIncrementHelpCount" once. Main thread.
class HelpLauncher {
public:
    // Whether a host can be reached now; asked synchronously at each help request.
    using Reachability = std::function<bool(const QString& host)>;
    using Opener = std::function<bool(const QUrl& url)>;

    // The preference (process's own) that names the host probed for reachability.
    static constexpr const char* kReachabilityHostKey = "helpReachabilityHost";
    static constexpr const char* kDefaultReachabilityHost = "www.korvane.com";
    // The offline document in the framework's resources.
    static constexpr const char* kOfflineHelpResource = "VistrelHelpOffline.pdf";

    // Resolves the probe host through the system resolver, opens with the default handler
    // and finds the offline document among the resources.
    HelpLauncher();
    HelpLauncher(Reachability reachability, Opener opener, QString offlineDocumentPath);

    void launchHelpWithRedirect(const QString& tag) const;

    // The process's launcher; tests install one of their own.
    static HelpLauncher& shared();
    static void setShared(const HelpLauncher& launcher);

    // The host from the preferences (registered with the default at first use).
    static QString reachabilityHost();
    static bool hostIsReachable(const QString& host);
    // VistrelHelpOffline.pdf among the framework bundle's resources.
    static QString offlineDocumentPath();

private:
    Reachability m_reachability;
    Opener m_opener;
    QString m_offlineDocumentPath;
};
