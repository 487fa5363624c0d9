#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <memory>

// One share while it runs: the output's profile, the capture and the plug-in's handler.
struct Share {
    KRVSharingProfileRef profile;
    KRVSharingCaptureInfoRef captureInfo;
    std::shared_ptr<KRVSharingShareHandler> shareHandler;

    static std::shared_ptr<Share>
    shareWithCapture(KRVSharingCaptureInfoRef captureInfo, KRVSharingProfileRef profile,
                     std::shared_ptr<KRVSharingShareHandler> handler) {
        return std::make_shared<Share>(
            Share{std::move(profile), std::move(captureInfo), std::move(handler)});
    }
};
