#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// One fuzzing step: reads `data` as a property list (either format), checks what it read,
// writes it in both formats and reads those again, which must work. Shared by the libFuzzer
// target and the test that replays the committed corpus.
void propertyListFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace Platform
