#pragma once

#include "QuorbitEditor/Cloud/DrovelPluginHelpers.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Makes sure the video platform's uploader service is installed and current before its
// output is used, through the install tree's privileged installer, and adds the service's
// server to the output's destinations. The status window says what happens; the install
// itself runs on a worker, so the interface never waits for the administrator's prompt.
class UploaderInstaller : public UploaderConfiguring {
public:
    // The settings list's keys.
    static constexpr const char* kUploaderVersionKey = "UploaderVersion";
    static constexpr const char* kDefaultServerKey = "defaultServer";
    static constexpr const char* kIgnoreSslCertificateErrorsKey = "IgnoreSslCertificateErrors";
    static constexpr const char* kTeamIdKey = "teamId";
    static constexpr const char* kDrovelServersKey = "drovelServers";

    // How the install runs: the privilege runner and the installer it starts, and the folder
    // of the service the build carries. Tests put a runner of their own in place of pkexec.
    struct Installation {
        QStringList runner{QStringLiteral("pkexec")};
        QString installer; // the install tree's libexec/vistrel-uploader-install when empty
        QString payload;   // the resources' Uploader folder when empty
    };
    static void setInstallation(const Installation& installation);

    bool configureUploader() override;

    // YES when the service is there and current now. On the main thread an install that is
    // needed starts on a worker and this answers NO; elsewhere it waits for the install.
    static bool setUpUploader();
    static bool isUploaderInstalled();
    static bool isUploaderConfigured();
    static bool uploaderNeedsUpdating();
    static bool versionNeedsUpdating(const QString& installedVersion,
                                     const QString& carriedVersion);
    // The installed settings list; none when it cannot be read.
    static std::optional<QVariantMap> loadUploaderInformation();
    // The service this build carries: the folder holding it, empty when it carries none.
    static QString payloadDirectory();
    // Runs the installer with administrator rights; NO without a payload, never asking.
    static bool install();
    // Asks whether the new service may go on ignoring certificate errors for `server`, as
    // the old one did; No unless the person chooses Yes.
    static bool keepIgnoringCertificateErrors(const QString& server);
    static void setServerInfo(const QVariantMap& serverInfo);
    static void addServerToPluginDestinations(const QVariantMap& serverInfo);
};
