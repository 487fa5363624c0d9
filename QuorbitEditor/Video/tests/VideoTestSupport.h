/*
 * Gives tests a recording controller and a wait that keeps Qt events flowing. Calls from a
 * document land in public counters and lists for the test to read, while selection goes the other
 * way: the test sets it and parametersForCutAction hands it back.
 */
#pragma once

#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/Video/VideoControllerProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>
#include <vector>

// The controller a video document talks to, recording what it was told.
class RecordingVideoController : public VideoControllerProtocol {
public:
    struct Load {
        std::shared_ptr<const Platform::Media::Composition> composition;
        QVariantMap scrubberState;
    };
    void loadComposition(const std::shared_ptr<const Platform::Media::Composition>& composition,
                         const QVariantMap& scrubberState) override {
        // The stored shared pointer keeps each composition alive as long as its record.
        loads.push_back({composition, scrubberState});
    }
    void clearCutHistory() override { ++clearedHistories; }
    CutAction parametersForCutAction() const override { return selection; }
    void saveCurrentFrame() override { ++savedFrames; }
    void saveVideoAsGif(const QString& path, const QVariantMap&,
                        Platform::Document::SaveOperation) override {
        // No GIF is written; the options and the save operation are ignored.
        gifPaths.push_back(path);
    }

    std::vector<Load> loads;
    int clearedHistories = 0;
    int savedFrames = 0;
    CutAction selection;
    std::vector<QString> gifPaths;
};

// Runs the main loop until the condition holds or a minute has gone; answers the condition.
inline bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Checked again so that a condition met during the last pass counts even if the deadline has
    // expired.
    return condition();
}
