#pragma once

#include "Libraries/KRVCapture/Recorder.h"

#include <functional>
#include <memory>

// Watches an engine recorder's state and announces when another program holds the system
// audio, or when the recording stopped because its disk is full or the desktop stopped sharing
// the screen. Held by shared references only; it
// keeps its recorder alive, the recorder holds it weakly.
class KRVCaptureErrorHandler : public KRVCapture::Observer,
                               public std::enable_shared_from_this<KRVCaptureErrorHandler> {
public:
    static std::shared_ptr<KRVCaptureErrorHandler>
    create(std::shared_ptr<KRVCapture::Recorder> recorder);
    ~KRVCaptureErrorHandler() override;
    void observerUpdate() override;

    // Where the announcement goes: the distributed centre unless replaced (tests).
    static void setPoster(std::function<void(const QString& name)> poster);

private:
    explicit KRVCaptureErrorHandler(std::shared_ptr<KRVCapture::Recorder> recorder);
    std::shared_ptr<KRVCapture::Recorder> recorder;
};
