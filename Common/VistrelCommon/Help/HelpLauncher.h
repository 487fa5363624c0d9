#pragma once

#include <QNetworkInformation>
#include <QString>
#include <QUrl>

#include <functional>

// Opens help for a topic tag: the redirect link when the network is reachable, else the
// offline help document whole (the tag plays no part offline). Each call posts
// "vistrelIncrementHelpCount" once. Main thread.
class HelpLauncher {
public:
    // Whether the internet can be reached now; asked at each help request, so it must answer
    // at once, from what is known already.
    using Reachability = std::function<bool()>;
    using Opener = std::function<bool(const QUrl& url)>;

    // The offline document in the framework's resources.
    static constexpr const char* kOfflineHelpResource = "VistrelHelpOffline.pdf";

    // Asks the system's network information, opens with the default handler and finds the
    // offline document among the resources.
    HelpLauncher();
    HelpLauncher(Reachability reachability, Opener opener, QString offlineDocumentPath);

    void launchHelpWithRedirect(const QString& tag) const;

    // The process's launcher; tests install one of their own.
    static HelpLauncher& shared();
    static void setShared(const HelpLauncher& launcher);

    // What the system's network information (NetworkManager) knows of the connection,
    // without waiting: its backend is loaded at the first ask, and without one nothing is
    // known, which counts as offline.
    static bool networkIsOnline();
    // Only a connection to the internet counts: one to the local network or a captive site
    // does not reach the help pages, and an unknown state is not a reachable one.
    static bool reachabilityMeansOnline(QNetworkInformation::Reachability reachability);
    // VistrelHelpOffline.pdf among the framework bundle's resources.
    static QString offlineDocumentPath();

private:
    Reachability m_reachability;
    Opener m_opener;
    QString m_offlineDocumentPath;
};
