#pragma once

#include "Platform/Media/Composition.h"
#include "Platform/Model/Document.h"

#include <QVariantMap>

#include <memory>

// One cut: the range from startTime to endTime (seconds, end exclusive) on the timeline the
// earlier cuts left, and the scrubber's states to show before and after it.
struct CutAction {
    double startTime = 0;
    double endTime = 0;
    QVariantMap preScrubberState;
    QVariantMap postScrubberState;
};

// What the video document asks of the controller that shows it (the player and scrubber).
class VideoControllerProtocol {
public:
    virtual ~VideoControllerProtocol() = default;
    virtual void
    loadComposition(const std::shared_ptr<const Platform::Media::Composition>& composition,
                    const QVariantMap& scrubberState) = 0;
    virtual void clearCutHistory() = 0;
    // The scrubber's selection as a cut; equal start and end without a selection.
    virtual CutAction parametersForCutAction() const = 0;
    virtual void saveCurrentFrame() = 0;
    virtual void saveVideoAsGif(const QString& path, const QVariantMap& properties,
                                Platform::Document::SaveOperation operation) = 0;
};
