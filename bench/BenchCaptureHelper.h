#pragma once

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"

#include <QString>

// The helper's first region selection shows its tutorial instead of the overlay: a benchmark
// that times later captures marks it seen in the helper's own preferences first.
inline void skipTheHelpersTutorial() {
    Platform::UserDefaults own(Platform::Paths::configHome() + QLatin1Char('/') +
                               QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier) +
                               QStringLiteral(".plist"));
    own.setBool(false, QStringLiteral("showRegionSelectionTutorial"));
    own.synchronize();
}
