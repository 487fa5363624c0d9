#include "VistrelRecorder/VistrelRecorderBuilder.h"

AVFoundationCaptureHandlerFactory::AVFoundationCaptureHandlerFactory(const KRVCapture::CaptureOptions& options)
    : m_captureHandler(std::make_unique<VistrelVideoCaptureHandler>(
          options.outputPath, options.tempFolderPath, options.screenRectInPixels(), options.handlerValue,
          options.scale, VistrelVideoCaptureHandler::kMPEG4AACFormat)) {}

AVFoundationCaptureHandlerFactory::~AVFoundationCaptureHandlerFactory() = default;

KRVCapture::AVFoundationCaptureHandler*
AVFoundationCaptureHandlerFactory::createScreenCaptureHandler(const KRVCapture::CaptureOptions&) {
    return m_captureHandler.get();
}
KRVCapture::AVFoundationCaptureHandler*
AVFoundationCaptureHandlerFactory::createSystemAudioCaptureHandler(const KRVCapture::CaptureOptions&) {
    return m_captureHandler.get();
}
KRVCapture::AVFoundationCaptureHandler*
AVFoundationCaptureHandlerFactory::createCameraCaptureHandler(const KRVCapture::CaptureOptions&) {
    return m_captureHandler.get();
}

namespace VistrelRecorderBuilder {

std::shared_ptr<KRVCapture::Recorder> buildMeAVistrelRecorder(const KRVCapture::CaptureOptions& options,
                                                              VistrelVideoCaptureHandler** handler,
                                                              Platform::Error* error) {
    auto recorder = KRVCapture::Recorder::create();
    auto factory = std::make_shared<AVFoundationCaptureHandlerFactory>(options);
    VistrelVideoCaptureHandler* made = factory->captureHandler();
    if (!KRVCapture::RecorderBuilder::build(recorder, options, factory, error))
        return nullptr;
    if (handler)
        *handler = made;
    return recorder;
}

} // namespace VistrelRecorderBuilder
