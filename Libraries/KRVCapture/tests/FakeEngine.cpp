#include "Libraries/KRVCapture/tests/FakeEngine.h"

#include <stdexcept>

namespace KRVCapture {

std::vector<std::shared_ptr<FakeEngine>>& FakeEngine::made() {
    static std::vector<std::shared_ptr<FakeEngine>> engines;
    return engines;
}

void FakeEngine::install(Script script) {
    made().clear();
    Recorder::installMaker([script] {
        auto engine = std::make_shared<FakeEngine>(script);
        made().push_back(engine);
        return engine;
    });
}

void FakeEngine::uninstall() {
    Recorder::installMaker({});
    made().clear();
}

bool FakeEngine::configure(const CaptureOptions& options,
                           std::shared_ptr<CaptureHandlerFactory> factory, Platform::Error*) {
    m_calls.push_back("configure");
    m_options = options;
    m_factory = std::move(factory);
    m_handler = m_factory->createScreenCaptureHandler(options);
    return true;
}

bool FakeEngine::prepareRecording(Platform::Error*) {
    m_calls.push_back("prepare");
    if (m_script.systemAudioInUse && m_options.audioCaptureMode == 2)
        setState(SystemAudioInUse);
    return true;
}

bool FakeEngine::startRecording(Platform::Error*) {
    m_calls.push_back("start");
    setState(Recording);
    if (m_script.started)
        m_script.started();
    return true;
}

void FakeEngine::pauseRecording() {
    m_calls.push_back("pause");
    if (m_script.pauseThrows)
        throw std::runtime_error("the engine cannot pause");
    setState(Paused);
}

void FakeEngine::unpauseRecording() {
    m_calls.push_back("unpause");
    setState(Recording);
}

bool FakeEngine::stopRecording(Platform::Error*) {
    m_calls.push_back("stop");
    setState(Stopped);
    return true;
}

} // namespace KRVCapture
