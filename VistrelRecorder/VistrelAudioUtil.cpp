/*
 * Measures the loudest sample in raw audio and silences audio in place. The format decides how the
 * bytes are read, and the peak is a fraction of full scale, with 0 also standing for data that
 * cannot be read. The versions that take a sample buffer walk its pieces and hand each one to the
 * version for plain memory.
 */
#include "VistrelRecorder/VistrelAudioUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VistrelAudioUtil {

namespace {

// Samples are copied out with memcpy because the bytes need not be aligned for T. Dividing by full
// scale puts integers on the float scale: a 16-bit -16384 gives 16384 / 32768 = 0.5. No samples
// give 0.
template <typename T> float peakOf(const std::byte* data, std::size_t samples, float fullScale) {
    float peak = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        T sample;
        std::memcpy(&sample, data + i * sizeof(T), sizeof(T));
        const float magnitude = std::fabs(float(sample) / fullScale);
        if (magnitude > peak)
            peak = magnitude;
    }
    return peak;
}

} // namespace

float calculatePeaksForSample(const void* data, std::size_t length,
                              const KRVCapture::AudioStreamDescription& format) {
    if (!data || format.bytesPerFrame == 0 || format.channelsPerFrame == 0)
        return 0;
    const std::size_t width = format.bitsPerChannel / 8;
    // A frame must hold its channels; anything else is not a format we can read.
    if (width == 0 || width * format.channelsPerFrame > format.bytesPerFrame)
        return 0;
    // Integer division drops an incomplete last frame: 10 bytes in 4-byte frames count as 2
    // frames.
    const std::size_t frames = length / format.bytesPerFrame;
    const std::size_t samples = frames * format.channelsPerFrame;
    const auto* bytes = static_cast<const std::byte*>(data);
    if (format.bytesPerFrame != width * format.channelsPerFrame) {
        // Padded frames: walk frame by frame.
        float peak = 0;
        // Two 16-bit channels in an 8-byte frame need only 4 bytes, so each call gets the first 4
        // and the padding is never read as sound. The packed format has no padding, so the
        // recursion goes one level deep.
        KRVCapture::AudioStreamDescription packed = format;
        packed.bytesPerFrame = std::uint32_t(width * format.channelsPerFrame);
        for (std::size_t f = 0; f < frames; ++f)
            peak = std::fmax(peak, calculatePeaksForSample(bytes + f * format.bytesPerFrame,
                                                           packed.bytesPerFrame, packed));
        return peak;
    }
    if (format.isFloat && width == 4)
        return peakOf<float>(bytes, samples, 1.0f);
    if (format.isFloat && width == 8)
        return peakOf<double>(bytes, samples, 1.0f);
    if (!format.isFloat && width == 2)
        return peakOf<std::int16_t>(bytes, samples, 32768.0f);
    if (!format.isFloat && width == 4)
        return peakOf<std::int32_t>(bytes, samples, 2147483648.0f);
    // Other widths count as silence, such as 24-bit integers with a width of 3.
    return 0;
}

float calculatePeaksForSample(const KRVCapture::SampleBuffer& buffer) {
    float peak = 0;
    if (buffer.totalSize() == 0)
        return 0;
    // The result is the highest peak among the pieces read. An empty piece ends the walk, and the
    // peak found so far is returned.
    for (const auto& piece : buffer.pieces) {
        if (piece.empty()) {
            std::fputs("WARNING:Invalid length in block buffer\n", stdout);
            std::fflush(stdout);
            break;
        }
        peak = std::fmax(peak, calculatePeaksForSample(piece.data(), piece.size(), buffer.format));
    }
    return peak;
}

// Zero bytes mean silence in both signed integer and floating-point samples, so no format is
// needed.
void zeroOutBuffer(void* data, std::size_t length) {
    if (data)
        std::memset(data, 0, length);
}

// Overwrites the samples where they are; the sizes of the pieces and the format stay the same.
void zeroOutBuffer(KRVCapture::SampleBuffer& buffer) {
    for (auto& piece : buffer.pieces) {
        if (piece.empty()) {
            std::fputs("WARNING:Invalid length in block buffer\n", stdout);
            std::fflush(stdout);
            break;
        }
        zeroOutBuffer(piece.data(), piece.size());
    }
}

} // namespace VistrelAudioUtil
