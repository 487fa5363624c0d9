#pragma once

// The last capture as the capture helper keeps it in its own settings, written by a test before
// the helper starts, so that the capture command's repeat starts that capture again.
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"

#include <gtest/gtest.h>

inline ::testing::AssertionResult rememberLastCapture(const CaptureProfileRef& last) {
    Platform::Error error;
    const QByteArray archived =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(last), &error);
    if (archived.isEmpty())
        return ::testing::AssertionFailure() << error.description().toStdString();
    Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
    own.setObject(archived, QStringLiteral("lastCaptureProfile"));
    if (!own.synchronize())
        return ::testing::AssertionFailure() << "the helper's settings were not written";
    return ::testing::AssertionSuccess();
}
