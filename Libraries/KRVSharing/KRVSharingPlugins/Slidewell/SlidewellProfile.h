#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QVariantMap>

// One output's settings.
struct SlidewellProfile {
    static constexpr const char* kSlideOptionKey = "slideOption";
    // 0 the current slide (also for a missing or unknown value), 1 a new slide at the end.
    static int slideOption(const QVariantMap& settings);
};

// The share's failure from the runner's answer ("description", "reason", "number").
KRVSharingError slidewellError(const QVariantMap& answer);
