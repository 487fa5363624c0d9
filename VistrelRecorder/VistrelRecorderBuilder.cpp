/*
 * Builds an engine recorder whose screen, system audio and camera all end in one capture handler.
 * The factory makes that handler in its constructor and keeps ownership; the create methods lend
 * out the same raw pointer. The build function can therefore hand the caller the very handler the
 * engine writes to.
 */
#include "VistrelRecorder/VistrelRecorderBuilder.h"

MP4CaptureHandlerFactory::MP4CaptureHandlerFactory(const KRVCapture::CaptureOptions& options)
    : m_captureHandler(std::make_unique<VistrelVideoCaptureHandler>(
          options.outputPath, options.tempFolderPath, options.screenRectInPixels(),
          options.handlerValue, options.scale, VistrelVideoCaptureHandler::kMPEG4AACFormat)),
      m_presentationDataHandler(
          KRVCapture::KRVMPresentationDataHandler::create(options.tempFolderPath, {})) {}

MP4CaptureHandlerFactory::~MP4CaptureHandlerFactory() = default;

KRVCapture::MP4CaptureHandler*
MP4CaptureHandlerFactory::createScreenCaptureHandler(const KRVCapture::CaptureOptions&) {
    // The factory keeps ownership, so the pointer is good while the factory lives and must not be
    // deleted by the receiver.
    return m_captureHandler.get();
}
KRVCapture::MP4CaptureHandler*
MP4CaptureHandlerFactory::createSystemAudioCaptureHandler(const KRVCapture::CaptureOptions&) {
    return m_captureHandler.get();
}
KRVCapture::MP4CaptureHandler*
MP4CaptureHandlerFactory::createCameraCaptureHandler(const KRVCapture::CaptureOptions&) {
    return m_captureHandler.get();
}

std::shared_ptr<KRVCapture::KRVMPresentationDataHandler>
MP4CaptureHandlerFactory::createPresentationDataHandler(const std::string&) {
    // The name is ignored, because the presentation data was already made from the temporary
    // folder in the constructor; repeated calls share it.
    return m_presentationDataHandler;
}
std::shared_ptr<KRVCapture::MetaDataCaptureHandler>
MP4CaptureHandlerFactory::createSystemDataFile(const std::vector<std::string>&,
                                               const std::string&) {
    return nullptr;
}

namespace VistrelRecorderBuilder {

std::shared_ptr<KRVCapture::Recorder>
buildMeAVistrelRecorder(const KRVCapture::CaptureOptions& options,
                        VistrelVideoCaptureHandler** handler, Platform::Error* error) {
    auto recorder = KRVCapture::Recorder::create();
    auto factory = std::make_shared<MP4CaptureHandlerFactory>(options);
    VistrelVideoCaptureHandler* made = factory->captureHandler();
    if (!KRVCapture::RecorderBuilder::build(recorder, options, factory, error))
        return nullptr;
    // Written after a successful build, so on failure the caller's pointer keeps its old value
    // instead of naming a handler that may go away with the local factory. The caller should keep
    // the recorder for as long as it uses the handler.
    if (handler)
        *handler = made;
    return recorder;
}

} // namespace VistrelRecorderBuilder
