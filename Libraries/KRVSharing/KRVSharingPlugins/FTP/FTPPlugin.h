#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

// The FTP output: uploads the capture to an FTP server, over TLS or SFTP, never over a file
// that is there already.
class FTPPlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid FILE "FTPCatalogue.json")
    Q_INTERFACES(KRVSharingPlugin)
public:
    static constexpr const char* kIdentifier = "com.korvane.shareplugin.FTP";

    FTPPlugin();
    QString identifier() const override;
    QString pluginName() const override;
    QString humanReadableDescription() const override;
    QStringList supportedUTITypes() const override;
    QImage icon() const override;
    QVariantMap defaultSettings() const override;
    QStringList secretSettingKeys() const override;
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override;
    QWidget* createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) override;
};
