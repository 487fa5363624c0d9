#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// One fuzzing step: unarchives `data` with every value class allowed, placeholders on,
// and archives the result again when it read. Shared by the libFuzzer target and the
// test that replays the committed corpus.
void archiveFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace Platform
