#include "Libraries/KRVCapture/CaptureHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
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

AudioStreamDescription s16Mono() {
    return {44100, 1, 2, 16, false};
}
AudioStreamDescription floatStereo() {
    return {44100, 2, 8, 32, true};
}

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

// The mean level of the left channel over [from, to) seconds.
float levelBetween(const std::vector<float>& mixed, double from, double to) {
    const auto first = std::size_t(from * 44100), last = std::size_t(to * 44100);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i)
        sum += mixed[2 * i];
    return float(sum / double(last - first));
}

TEST(AudioInputMixer, StampedAudioLandsAtItsTimeEvenWhenItComesInLateBlocks) {
    auto output = std::make_shared<Collector>();
    AudioInputMixer mixer(output);
    AudioInput microphone("Microphone");
    AurixSystemAudioInput system("System Audio");
    ASSERT_TRUE(mixer.addInput(&microphone, s16Mono()));
    ASSERT_TRUE(mixer.addInput(&system, floatStereo()));
    // The microphone at a quarter every 10 ms for four seconds; the system audio at a half,
    // heard from 1.0 s to 3.0 s but handed over as one block at 3.0 s, as a sink's monitor
    // does.
    std::vector<std::int16_t> piece(441, 8192);
    const std::vector<float> block(2 * 2 * 44100, 0.5f);
    for (int i = 0; i < 400; ++i) {
        mixer.receiveAudioSamples(&microphone, piece.data(), piece.size() * 2, s16Mono(), i * 0.01);
        if (i == 300)
            mixer.receiveAudioSamples(&system, block.data(), block.size() * 4, floatStereo(), 1.0);
    }
    mixer.finish(4.0);
    ASSERT_EQ(output->mixed.size(), std::size_t(2 * 4 * 44100));
    EXPECT_NEAR(levelBetween(output->mixed, 0.1, 0.99), 0.25f, 0.01f);
    EXPECT_NEAR(levelBetween(output->mixed, 1.01, 2.99), 0.75f, 0.01f);
    EXPECT_NEAR(levelBetween(output->mixed, 3.01, 4.0), 0.25f, 0.01f);
}

TEST(AudioInputMixer, AnInputThatDeliversNothingHoldsTheMixBackOnlyForTheWait) {
    auto output = std::make_shared<Collector>();
    AudioInputMixer mixer(output);
    AudioInput microphone("Microphone");
    AurixSystemAudioInput system("System Audio");
    ASSERT_TRUE(mixer.addInput(&microphone, s16Mono()));
    ASSERT_TRUE(mixer.addInput(&system, floatStereo()));
    std::vector<std::int16_t> piece(441, 16384);
    for (int i = 0; i < 500; ++i)
        mixer.receiveAudioSamples(&microphone, piece.data(), piece.size() * 2, s16Mono(), i * 0.01);
    // Five seconds in, all but the wait is written, and the silent input counted as silence.
    EXPECT_EQ(mixer.framesWritten(), 5 * 44100 - AudioInputMixer::kWaitFrames);
    EXPECT_NEAR(levelBetween(output->mixed, 0.1, 2.0), 0.5f, 0.01f);
    // Audio that comes later than the wait is dropped, the rest of it still lands.
    const std::vector<float> late(2 * 44100, 0.25f);
    mixer.receiveAudioSamples(&system, late.data(), late.size() * 4, floatStereo(), 2.0);
    mixer.finish(5.0);
    ASSERT_EQ(output->mixed.size(), std::size_t(2 * 5 * 44100));
    EXPECT_NEAR(levelBetween(output->mixed, 2.0, 2.49), 0.5f, 0.01f);
    EXPECT_NEAR(levelBetween(output->mixed, 2.51, 2.99), 0.75f, 0.01f);
    EXPECT_NEAR(levelBetween(output->mixed, 3.01, 5.0), 0.5f, 0.01f);
    // Nothing is taken after the end.
    mixer.receiveAudioSamples(&microphone, piece.data(), piece.size() * 2, s16Mono(), 5.0);
    EXPECT_EQ(output->mixed.size(), std::size_t(2 * 5 * 44100));
}

TEST(AudioInputMixer, OneInputThatNeverDeliversGivesSilenceAsLongAsTheRecording) {
    auto output = std::make_shared<Collector>();
    AudioInputMixer mixer(output);
    AurixSystemAudioInput system("System Audio");
    ASSERT_TRUE(mixer.addInput(&system, floatStereo()));
    mixer.finish(1.5);
    ASSERT_EQ(output->mixed.size(), std::size_t(2 * 66150));
    EXPECT_EQ(*std::max_element(output->mixed.begin(), output->mixed.end()), 0.0f);
}

TEST(AudioInputMixer, StampsWithinTheJitterFollowOnAndAGapIsKeptAsSilence) {
    auto output = std::make_shared<Collector>();
    AudioInputMixer mixer(output);
    AudioInput microphone("Microphone");
    ASSERT_TRUE(mixer.addInput(&microphone, s16Mono()));
    std::vector<std::int16_t> piece(4410, 16384);
    // 100 ms runs whose stamps wobble by 30 ms follow on without gaps or overlaps.
    for (int i = 0; i < 10; ++i)
        mixer.receiveAudioSamples(&microphone, piece.data(), piece.size() * 2, s16Mono(),
                                  i == 0 ? 0.0 : i * 0.1 + (i % 2 ? 0.03 : -0.03));
    EXPECT_EQ(mixer.framesWritten(), 44100);
    EXPECT_NEAR(levelBetween(output->mixed, 0.0, 1.0), 0.5f, 0.001f);
    // Half a second lost by the server: the next run lands at its stamp.
    mixer.receiveAudioSamples(&microphone, piece.data(), piece.size() * 2, s16Mono(), 1.5);
    mixer.finish(1.6);
    EXPECT_NEAR(levelBetween(output->mixed, 1.0, 1.5), 0.0f, 0.001f);
    EXPECT_NEAR(levelBetween(output->mixed, 1.5, 1.6), 0.5f, 0.001f);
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
