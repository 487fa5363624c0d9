#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/Recorder.h"

#include <functional>
#include <string>
#include <vector>

namespace KRVCapture {

// An engine that records nothing: it keeps the options it was built with, takes its handler
// from the factory as the real one does, and can be told to reach any state, throw from a
// pause or report the system audio in use. The recorder's unit tests and its test build run on it.
class FakeEngine : public Recorder {
public:
    struct Script {
        bool pauseThrows = false;
        // Prepared recordings with system audio report it in use (state 4).
        bool systemAudioInUse = false;
        double elapsed = 0; // what elapsedTime answers
        // Told each time a recording has started.
        std::function<void()> started;
    };

    explicit FakeEngine(Script script) : m_script(script) {}

    // Makes Recorder::create() give fake engines with this script; each one made is kept in
    // made() for the tests to look at.
    static void install(Script script);
    static void uninstall();
    static std::vector<std::shared_ptr<FakeEngine>>& made();

    bool configure(const CaptureOptions& options, std::shared_ptr<CaptureHandlerFactory> factory,
                   Platform::Error* error) override;
    bool prepareRecording(Platform::Error* error = nullptr) override;
    bool startRecording(Platform::Error* error = nullptr) override;
    void pauseRecording() override;
    void unpauseRecording() override;
    bool stopRecording(Platform::Error* error = nullptr) override;
    double elapsedTime() const override { return m_script.elapsed; }

    // Any state, with the observers told.
    void forceState(int state) { setState(state); }

    const CaptureOptions& options() const { return m_options; }
    MP4CaptureHandler* handler() const { return m_handler; }
    const std::vector<std::string>& calls() const { return m_calls; }
    Script& script() { return m_script; }

private:
    Script m_script;
    CaptureOptions m_options;
    std::shared_ptr<CaptureHandlerFactory> m_factory;
    MP4CaptureHandler* m_handler = nullptr;
    std::vector<std::string> m_calls;
};

} // namespace KRVCapture
