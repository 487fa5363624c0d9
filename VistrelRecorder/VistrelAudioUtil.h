#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"

#include <cstddef>

// Peaks and silencing of the audio the engine hands the capture handler. Samples are read by
// the format's own type and width (16- and 32-bit integers, 32-bit floats), never as floats
// whatever they are; a format that declares 0 bytes per frame holds no samples.
namespace VistrelAudioUtil {

// The largest magnitude, 1.0 = full scale; 0 for no data or no samples. A NaN never counts.
float calculatePeaksForSample(const void* data, std::size_t length,
                              const KRVCapture::AudioStreamDescription& format);
// The same over every piece of a buffer. A piece of length 0 stops the walk with a warning on
// standard output; the pieces before it count.
float calculatePeaksForSample(const KRVCapture::SampleBuffer& buffer);
void zeroOutBuffer(void* data, std::size_t length);
void zeroOutBuffer(KRVCapture::SampleBuffer& buffer);

} // namespace VistrelAudioUtil
