#pragma once

#include <cstddef>
#include <cstdint>

namespace KRVMetaData {

// One fuzzing input: the bytes as each container kind, every stream found copied out and read
// as every value type, cut, and appended to a file held in memory.
void metaDataFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace KRVMetaData
