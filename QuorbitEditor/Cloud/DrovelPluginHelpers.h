#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <memory>

// Configures the video platform's uploader service; the uploader's installer provides it.
class UploaderConfiguring {
public:
    virtual ~UploaderConfiguring();
    virtual bool configureUploader() = 0;

    static std::shared_ptr<UploaderConfiguring> shared();
    static void setShared(std::shared_ptr<UploaderConfiguring> configuring);
};

// What the editor adds to the profiles of the plug-ins that read the account's destinations.
struct DrovelPluginHelpers {
    static bool isDrovelPlugin(const QString& pluginIdentifier);
    // Gives the profile a destination provider when its plug-in asks for one.
    static void addDestinationProviderToProfile(const KRVSharingProfileRef& profile,
                                                const KRVSharingPlugin* plugin);
    // Sets the uploader up; NO (logged) where nothing can.
    static bool configurePlugin();
};
