#include "Libraries/KRVCapture/CaptureHandlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace KRVCapture;

namespace {

class Collector : public AudioOutputHandler {
public:
    void writeMixedAudio(const float* samples, int frames) override {
        mixed.insert(mixed.end(), samples, samples + 2 * frames);
    }
    std::vector<float> mixed;
};

AudioStreamDescription s16Mono() { return {44100, 1, 2, 16, false}; }
AudioStreamDescription floatStereo() { return {44100, 2, 8, 32, true}; }

TEST(AudioInputMixer, SumsEveryInputIntoStereoAndClips) {
    auto output = std::make_shared<Collector>();
    AudioInputMixer mixer(output);
    AudioInput microphone("Microphone");
    AurixSystemAudioInput system("System Audio");
    ASSERT_TRUE(mixer.addInput(&microphone, s16Mono()));
    ASSERT_TRUE(mixer.addInput(&system, floatStereo()));

    // Microphone at a quarter of full scale, system audio at a half, then both loud enough
    // that the sum clips.
    std::vector<std::int16_t> quiet(4410, 8192);
    std::vector<float> half(2 * 4410, 0.5f);
    mixer.receiveAudioSamples(&system, half.data(), half.size() * 4, floatStereo());
    mixer.receiveAudioSamples(&microphone, quiet.data(), quiet.size() * 2, s16Mono());
    std::vector<std::int16_t> loud(4410, 30000);
    std::vector<float> full(2 * 4410, 0.9f);
    mixer.receiveAudioSamples(&system, full.data(), full.size() * 4, floatStereo());
    mixer.receiveAudioSamples(&microphone, loud.data(), loud.size() * 2, s16Mono());

    ASSERT_GE(output->mixed.size(), std::size_t(2 * 8000));
    // Past the converter's start-up, away from the step between the two halves.
    EXPECT_NEAR(output->mixed[2 * 2000], 0.75f, 0.01f);
    EXPECT_NEAR(output->mixed[2 * 2000 + 1], 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(output->mixed[2 * 7000], 1.0f);
}

TEST(AudioInputMixer, TheFirstInputKeepsTheTimeAndALateOneCountsAsSilence) {
    auto output = std::make_shared<Collector>();
    AudioInputMixer mixer(output);
    AudioInput microphone("Microphone");
    AurixSystemAudioInput system("System Audio");
    ASSERT_TRUE(mixer.addInput(&microphone, s16Mono()));
    ASSERT_TRUE(mixer.addInput(&system, floatStereo()));
    std::vector<std::int16_t> chunk(441, 16384);
    for (int i = 0; i < 10; ++i)
        mixer.receiveAudioSamples(&microphone, chunk.data(), chunk.size() * 2, s16Mono());
    // Written at once, without waiting for the system audio.
    ASSERT_GE(output->mixed.size(), std::size_t(2 * 4000));
    EXPECT_NEAR(output->mixed[2 * 1000], 0.5f, 0.01f);
    // System audio far ahead of the microphone keeps only its newest quarter second.
    std::vector<float> ahead(2 * 44100, 0.25f);
    mixer.receiveAudioSamples(&system, ahead.data(), ahead.size() * 4, floatStereo());
    const std::size_t before = output->mixed.size();
    for (int i = 0; i < 30; ++i)
        mixer.receiveAudioSamples(&microphone, chunk.data(), chunk.size() * 2, s16Mono());
    const std::size_t written = (output->mixed.size() - before) / 2;
    ASSERT_GE(written, std::size_t(13000));
    EXPECT_NEAR(output->mixed[before + 2 * 100], 0.75f, 0.01f);
    EXPECT_NEAR(output->mixed[before + 2 * 12000], 0.5f, 0.01f);
}

TEST(AudioInputMixer, RefusesFormatsItCannotConvert) {
    AudioInputMixer mixer(std::make_shared<Collector>());
    AudioInput input("Odd");
    Platform::Error error;
    EXPECT_FALSE(mixer.addInput(&input, {44100, 2, 6, 24, false}, &error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("cannot be mixed")));
    EXPECT_FALSE(mixer.addInput(&input, {0, 2, 8, 32, true}));
    EXPECT_EQ(mixer.inputCount(), 0);
}

} // namespace
