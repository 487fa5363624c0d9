#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

// The Plendor output: publishes a capture to a destination of the user's cloud library. The
// file goes to the account's storage, is published to the destination the output names, and
// the published file's share address becomes the upload's address. A share while signed out
// asks the program for the account's browser sign-in first.
class PlendorPlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid FILE "PlendorCatalogue.json")
    Q_INTERFACES(KRVSharingPlugin)
public:
    static constexpr const char* kIdentifier = "com.korvane.shareplugin.Plendor";
    static constexpr const char* kDestinationIDKey = "destinationID";
    static constexpr const char* kDestinationNameKey = "destinationName";

    QString identifier() const override;
    QString pluginName() const override;
    QString humanReadableDescription() const override;
    QStringList supportedUTITypes() const override;
    QImage icon() const override;
    QVariantMap defaultSettings() const override;
    std::shared_ptr<KRVSharingAuthFlow>
    authFlowWithCompletionHandler(const KRVSharingProfileRef& profile,
                                  KRVSharingAuthCompletion completion) override;
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override;
    QWidget* createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) override;
};
