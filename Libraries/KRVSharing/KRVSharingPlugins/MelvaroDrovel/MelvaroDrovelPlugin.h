#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

// The Melvaro Drovel output: hands a capture to the video platform's uploader service, which
// sends it to one of the platform's servers for the signed-in account. The servers come from
// the service's set-up ("drovelServers"); the account's Drovel destinations come from the
// program's destination provider.
class MelvaroDrovelPlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid FILE "MelvaroDrovelCatalogue.json")
    Q_INTERFACES(KRVSharingPlugin)
public:
    static constexpr const char* kIdentifier = "com.korvane.shareplugin.MelvaroDrovel";
    static constexpr const char* kDrovelServersKey = "drovelServers";
    static constexpr const char* kDestinationIdKey = "destinationId";

    QString identifier() const override;
    QString pluginName() const override;
    QString humanReadableDescription() const override;
    QStringList supportedUTITypes() const override;
    QImage icon() const override;
    QVariantMap defaultSettings() const override;
    bool wantsDestinationProvider() const override { return true; }
    // The cloud account's browser sign-in: the platform knows its presenters by that account.
    std::shared_ptr<KRVSharingAuthFlow>
    authFlowWithCompletionHandler(const KRVSharingProfileRef& profile,
                                  KRVSharingAuthCompletion completion) override;
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override;
};
