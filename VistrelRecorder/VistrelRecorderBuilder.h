#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/Recorder.h"
#include "VistrelRecorder/VistrelVideoCaptureHandler.h"

#include <memory>

// The factory's one capture handler serves the screen, the system audio and the camera; the
// metadata handlers are the engine's defaults but for the presentation data, made with the
// factory, and the system data, which is not written.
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

    std::shared_ptr<KRVCapture::KRVMPresentationDataHandler>
    createPresentationDataHandler(const std::string& name) override;
    std::shared_ptr<KRVCapture::MetaDataCaptureHandler>
    createSystemDataFile(const std::vector<std::string>& facts, const std::string& name) override;

    VistrelVideoCaptureHandler* captureHandler() const { return m_captureHandler.get(); }

private:
    std::unique_ptr<VistrelVideoCaptureHandler> m_captureHandler;
    std::shared_ptr<KRVCapture::KRVMPresentationDataHandler> m_presentationDataHandler;
};

namespace VistrelRecorderBuilder {

// A new engine recorder built on a new factory; the recorder owns the factory (and so the
// handler), which lives as long as the engine may ask it for handlers.
std::shared_ptr<KRVCapture::Recorder>
buildMeAVistrelRecorder(const KRVCapture::CaptureOptions& options,
                        VistrelVideoCaptureHandler** handler, Platform::Error* error = nullptr);

} // namespace VistrelRecorderBuilder
