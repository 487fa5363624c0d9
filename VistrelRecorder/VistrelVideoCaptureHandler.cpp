/*
 * Takes the engine's audio events, silences muted inputs, records their peak and passes the
 * samples on to a mixer that feeds the movie's audio output. Inputs are registered through
 * addInput, events follow, and finishAudio closes the mix at a given time. The mute flags and
 * peaks are atomics, so control calls and level readings can run beside the audio events without a
 * lock.
 */
#include "VistrelRecorder/VistrelVideoCaptureHandler.h"

#include "VistrelRecorder/VistrelAudioUtil.h"

#include <cmath>

// The mixer is constructed from the output handler, so outputHandler must stay declared ahead of
// mixer in the class: members are initialized in declaration order, not in the order written here.
VistrelVideoCaptureHandlerImpl::VistrelVideoCaptureHandlerImpl(
    KRVCapture::MP4CaptureHandler& handler)
    : outputHandler(std::make_shared<KRVCapture::MP4AudioOutputHandler>(handler)),
      mixer(std::make_shared<KRVCapture::AudioInputMixer>(outputHandler)) {}

VistrelVideoCaptureHandlerImpl::~VistrelVideoCaptureHandlerImpl() {
    // The mixer was built on the output handler, so its reference is dropped first; spelled out,
    // the order does not depend on how the members are declared.
    mixer.reset();
    outputHandler.reset();
}

VistrelVideoCaptureHandler::VistrelVideoCaptureHandler(const std::string& outputPath,
                                                       const std::string& tempFolderPath,
                                                       QSize pixelSize, std::uint32_t handlerValue,
                                                       float scale, std::uint32_t audioFormatId)
    : MP4CaptureHandler(outputPath, tempFolderPath, pixelSize, handlerValue, scale, audioFormatId),
      m_impl(std::make_unique<VistrelVideoCaptureHandlerImpl>(*this)) {
    setName("VistrelVideoCaptureHandler");
}

VistrelVideoCaptureHandler::~VistrelVideoCaptureHandler() = default;

void VistrelVideoCaptureHandler::addInput(KRVCapture::AudioInput* input,
                                          const KRVCapture::AudioStreamDescription& format) {
    // Every input goes through the mixer, so the movie has one audio track.
    m_impl->mixer->addInput(input, format);
}

namespace {
// Decided by the input's runtime type, not its name. Whatever is not an AurixSystemAudioInput, a
// null pointer included, falls on the microphone's side for both muting and levels.
bool isSystemAudio(const KRVCapture::AudioInput* input) {
    return dynamic_cast<const KRVCapture::AurixSystemAudioInput*>(input) != nullptr;
}
} // namespace

bool VistrelVideoCaptureHandler::shouldMuteAudioForInput(
    const KRVCapture::AudioInput* input) const {
    const bool system = isSystemAudio(input);
    return (m_impl->muted.load(std::memory_order_relaxed) && !system) ||
           (m_impl->systemAudioMuted.load(std::memory_order_relaxed) && system);
}

void VistrelVideoCaptureHandler::audioEvent(KRVCapture::AudioInput* input, void* data,
                                            std::size_t length,
                                            const KRVCapture::AudioStreamDescription& format) {
    // An empty event leaves before the peak is stored, so the last level stands instead of
    // dropping to silence.
    if (length == 0)
        return;
    // Must come before the mixer call: muting overwrites the samples in place, and the mixer is
    // given the same memory.
    notePeakAfterMute(input, data, length, format);
    m_impl->mixer->receiveAudioSamples(input, data, length, format);
}

void VistrelVideoCaptureHandler::timedAudioEvent(KRVCapture::AudioInput* input, void* data,
                                                 std::size_t length,
                                                 const KRVCapture::AudioStreamDescription& format,
                                                 double startSeconds) {
    if (length == 0)
        return;
    notePeakAfterMute(input, data, length, format);
    m_impl->mixer->receiveAudioSamples(input, data, length, format, startSeconds);
}

void VistrelVideoCaptureHandler::finishAudio(double seconds) {
    m_impl->mixer->finish(seconds);
}

void VistrelVideoCaptureHandler::notePeakAfterMute(
    KRVCapture::AudioInput* input, void* data, std::size_t length,
    const KRVCapture::AudioStreamDescription& format) {
    if (shouldMuteAudioForInput(input) && data)
        VistrelAudioUtil::zeroOutBuffer(data, length);
    // Measured after the silencing, so a muted input shows a peak of 0. The value replaces the
    // previous one; it is the peak of this event, not a running maximum.
    const float peak = VistrelAudioUtil::calculatePeaksForSample(data, length, format);
    (isSystemAudio(input) ? m_impl->systemAudioPeak : m_impl->audioPeak)
        .store(peak, std::memory_order_relaxed);
}

bool VistrelVideoCaptureHandler::retainedAudioEvent(KRVCapture::AudioInput* input,
                                                    KRVCapture::SampleBuffer& buffer) {
    if (shouldMuteAudioForInput(input))
        VistrelAudioUtil::zeroOutBuffer(buffer);
    const float peak = VistrelAudioUtil::calculatePeaksForSample(buffer);
    (isSystemAudio(input) ? m_impl->systemAudioPeak : m_impl->audioPeak)
        .store(peak, std::memory_order_relaxed);
    return m_impl->mixer->receiveAudioSamples(input, buffer);
}

void VistrelVideoCaptureHandler::setMute(bool muted) {
    // Relaxed order is enough because the flag guards no other data. An event that has already
    // passed its mute check still goes through with its sound.
    m_impl->muted.store(muted, std::memory_order_relaxed);
}
bool VistrelVideoCaptureHandler::isMuted() const {
    return m_impl->muted.load(std::memory_order_relaxed);
}
void VistrelVideoCaptureHandler::setSystemAudioMute(bool muted) {
    m_impl->systemAudioMuted.store(muted, std::memory_order_relaxed);
}

float VistrelVideoCaptureHandler::audioLevel() const {
    // A peak of 0.5 gives 20 * log10(0.5), about -6.02 dB, and 0.25 gives about -12.04 dB.
    return 20.0f * std::log10(m_impl->audioPeak.load(std::memory_order_relaxed));
}
float VistrelVideoCaptureHandler::systemAudioLevel() const {
    return 20.0f * std::log10(m_impl->systemAudioPeak.load(std::memory_order_relaxed));
}
