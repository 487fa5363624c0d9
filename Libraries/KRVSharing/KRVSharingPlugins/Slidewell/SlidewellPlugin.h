#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

// The LibreOffice Impress output: puts an image capture on the current slide of the open
// presentation, or on a new slide at its end ("slideOption" 0 or 1).
class SlidewellPlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid FILE "SlidewellCatalogue.json")
    Q_INTERFACES(KRVSharingPlugin)
public:
    static constexpr const char* kIdentifier = "com.korvane.shareplugin.Slidewell";

    QString identifier() const override;
    QString pluginName() const override;
    QString humanReadableDescription() const override;
    QStringList supportedUTITypes() const override;
    QVariantMap defaultSettings() const override;
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override;
    QWidget* createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) override;
};
