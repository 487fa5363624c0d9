#pragma once

#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QStringList>

namespace HelperTest {

// Writes down, in order, what the executor tells the helper server (and through it the
// editor) of a capture.
struct RecordingExecutorDelegate : CaptureProfileExecutorDelegate {
    void captureWillStartForProfile(const CaptureProfileStandIn&) override { calls << QStringLiteral("will start"); }
    void captureStartedForProfile(const CaptureProfileStandIn& p) override {
        calls << QStringLiteral("started %1").arg(p.captureType);
    }
    void webPageCaptureWillStart(const CaptureProfileStandIn& p) override {
        calls << QStringLiteral("willStartCaptureForType: %1 selection %2").arg(p.captureType).arg(p.selectionType);
    }
    void cleanUp() override { calls << QStringLiteral("clean up"); }
    void captureCancelled() override { calls << QStringLiteral("cancelled"); }
    void captureFinishedShouldEdit() override { calls << QStringLiteral("edit"); }
    void openCaptureWithEditor(const QString& path) override { calls << QStringLiteral("open ") + path; }
    QStringList calls;
};

} // namespace HelperTest
