#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// One fuzzing step over what other processes send: `data` as a call's argument, a
// notification's user info and the whole error of an error reply. Shared by the libFuzzer
// target and the test that replays the committed corpus.
void wireFormatFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace Platform
