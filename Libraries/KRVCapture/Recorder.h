#pragma once

#include "Platform/Core/Error.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KRVCapture {

// Told after every state change of the recorder it is attached to, while it lives.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void observerUpdate() = 0;
};

class CaptureHandlerFactory;
struct CaptureOptions;

// One recording: built by RecorderBuilder::build, then prepared, started, paused, resumed
// and stopped. The file at the options' output path is complete when stopRecording returns.
class Recorder : public std::enable_shared_from_this<Recorder> {
public:
    enum State : int {
        Idle = 0,
        Recording = 1,
        Paused = 2,
        Stopped = 3,
        // Another program holds the system audio. PulseAudio shares every source, so the
        // engine of this system never reaches it; the path is kept for engines that can.
        SystemAudioInUse = 4,
    };

    // A new recorder: the screen engine, or what installMaker put in its place.
    static std::shared_ptr<Recorder> create();
    using Maker = std::function<std::shared_ptr<Recorder>()>;
    // Replaces what create() makes (the fake engine of the tests); an empty maker restores it.
    static void installMaker(Maker maker);

    virtual ~Recorder();

    void attachObserver(std::weak_ptr<Observer> observer);

    // Takes what build gives: the options and the factory, which the recorder keeps as long as
    // it may ask it for handlers.
    virtual bool configure(const CaptureOptions& options,
                           std::shared_ptr<CaptureHandlerFactory> factory,
                           Platform::Error* error) = 0;
    virtual bool prepareRecording(Platform::Error* error = nullptr) = 0;
    virtual bool startRecording(Platform::Error* error = nullptr) = 0;
    // May throw when the engine cannot pause.
    virtual void pauseRecording() = 0;
    virtual void unpauseRecording() = 0;
    // Finishes the file; false with the error when it could not be finished whole.
    virtual bool stopRecording(Platform::Error* error = nullptr) = 0;

    int state() const { return m_state.load(std::memory_order_acquire); }
    bool isRecording() const { return state() == Recording; }
    // Seconds of the earlier segments plus, while recording, those of the current one.
    virtual double elapsedTime() const = 0;
    // What stopped the recording on its own (a write error), empty otherwise.
    Platform::Error failure() const;
    // Whether it stopped on its own because the desktop stopped sharing the screen: what was
    // recorded until then is whole, and stopRecording finishes it as after any stop.
    bool shareEnded() const { return m_shareEnded.load(std::memory_order_acquire); }

protected:
    // Stores the state and tells the observers (on the calling thread).
    void setState(int state);
    void setFailure(const Platform::Error& error);
    // Before the state that tells the observers.
    void setShareEnded() { m_shareEnded.store(true, std::memory_order_release); }

private:
    std::atomic<int> m_state{Idle};
    std::atomic<bool> m_shareEnded{false};
    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<Observer>> m_observers;
    Platform::Error m_failure;
};

} // namespace KRVCapture
