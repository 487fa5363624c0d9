#pragma once

#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QStringList>

namespace HelperTest {

// An image preset of the given selection, without the pointer in its picture.
inline CaptureProfileRef
imagePreset(SelectionTypeTask::Type selection = SelectionTypeTask::Region) {
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(selection));
    preset->captureCursor = false;
    return preset;
}

// Writes down, in order, what the executor tells the helper server (and through it the
// editor) of a capture.
struct RecordingExecutorDelegate : CaptureProfileExecutorDelegate {
    void captureWillStartForProfile(const CaptureProfile&) override {
        calls << QStringLiteral("will start");
    }
    void captureStartedForProfile(const CaptureProfile& p) override {
        calls << QStringLiteral("started %1").arg(p.captureType);
    }
    void webPageCaptureWillStart(const CaptureProfile& p) override {
        calls << QStringLiteral("willStartCaptureForType: %1 selection %2")
                     .arg(p.captureType)
                     .arg(qint32(CaptureProfileExecutor::selectionTypeOf(p)));
    }
    void cleanUp() override { calls << QStringLiteral("clean up"); }
    void captureCancelled() override { calls << QStringLiteral("cancelled"); }
    void captureFinishedShouldEdit(bool edit) override {
        calls << (edit ? QStringLiteral("edit") : QStringLiteral("finished, not edited"));
    }
    void openCaptureWithEditor(const QString& path) override {
        calls << QStringLiteral("open ") + path;
    }
    QStringList calls;
};

} // namespace HelperTest
