#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

// The File output: copies the shared file into a folder of the user's choice, next to what
// is there already, never over it.
class FileSystemPlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid FILE "FileSystemCatalogue.json")
    Q_INTERFACES(KRVSharingPlugin)
public:
    static constexpr const char* kIdentifier = "com.korvane.shareplugin.FileSystem";
    static constexpr const char* kFolderKey = "folder";

    QString identifier() const override;
    QString pluginName() const override;
    QString humanReadableDescription() const override;
    QStringList supportedUTITypes() const override;
    QImage icon() const override;
    QVariantMap defaultSettings() const override;
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override;
    QWidget* createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) override;
};
