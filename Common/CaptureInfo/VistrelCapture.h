#pragma once

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Platform/Core/Object.h"

#include <memory>
#include <mutex>

// A finished capture on its way from the capture helper to the editor: its metadata, the
// tasks to run on it and the effects to apply. VistrelImageCapture and VistrelVideoCapture
// play this role; code that handles "a capture" uses only this class. An empty task list is
// archived as absent and reads back empty.
class VistrelCapture : public Platform::Object {
public:
    std::shared_ptr<CaptureMetadata> captureMetadata() const;
    void setCaptureMetadata(const std::shared_ptr<CaptureMetadata>& metadata);
    CaptureTaskList captureTasks() const;
    void setCaptureTasks(const CaptureTaskList& tasks);
    CaptureTaskList captureEffectTasks() const;
    void setCaptureEffectTasks(const CaptureTaskList& tasks);

    // The capture archive's extension: "vistrelimagecapture" or "vistrelvideocapture".
    virtual QString archiveExtension() const = 0;

protected:
    mutable std::mutex m_mutex;

private:
    std::shared_ptr<CaptureMetadata> m_metadata;
    CaptureTaskList m_tasks;
    CaptureTaskList m_effectTasks;
};

using CaptureRef = std::shared_ptr<VistrelCapture>;
