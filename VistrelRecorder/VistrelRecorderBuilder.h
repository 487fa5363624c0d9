#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/Recorder.h"
#include "VistrelRecorder/VistrelVideoCaptureHandler.h"

#include <memory>

// The factory's one capture handler serves the screen, the system audio and the camera.
class MP4CaptureHandlerFactory : public KRVCapture::DefaultMetaDataCaptureHandlerFactory {
public:
    explicit MP4CaptureHandlerFactory(const KRVCapture::CaptureOptions& options);
    ~MP4CaptureHandlerFactory() override;

    KRVCapture::MP4CaptureHandler*
    createScreenCaptureHandler(const KRVCapture::CaptureOptions&) override;
    KRVCapture::MP4CaptureHandler*
    createSystemAudioCaptureHandler(const KRVCapture::CaptureOptions&) override;
    KRVCapture::MP4CaptureHandler*
    createCameraCaptureHandler(const KRVCapture::CaptureOptions&) override;

    VistrelVideoCaptureHandler* captureHandler() const { return m_captureHandler.get(); }

private:
    std::unique_ptr<VistrelVideoCaptureHandler> m_captureHandler;
};

namespace VistrelRecorderBuilder {

// A new engine recorder built on a new factory; the recorder owns the factory (and so the
// handler), which lives as long as the engine may ask it for handlers.
std::shared_ptr<KRVCapture::Recorder>
buildMeAVistrelRecorder(const KRVCapture::CaptureOptions& options,
                        VistrelVideoCaptureHandler** handler, Platform::Error* error = nullptr);

} // namespace VistrelRecorderBuilder
