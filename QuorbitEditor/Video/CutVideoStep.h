#pragma once

#include "Platform/Model/UndoStep.h"
#include "QuorbitEditor/Video/VideoControllerProtocol.h"

#include <memory>

class VideoDocument;

// A cut of a video, or its undo; undo does the opposite, which records the step that redoes
// it. Does nothing once the document is gone.
class CutVideoStep : public Platform::UndoStep {
public:
    CutVideoStep(VideoDocument& document, std::weak_ptr<bool> documentAlive, CutAction action,
                 bool cut);
    void undo() override;

private:
    VideoDocument& m_document;
    std::weak_ptr<bool> m_documentAlive;
    CutAction m_action;
    bool m_cut;
};
