/*
 * Draws alphanumeric strings from one engine that the constructor seeds from the clock; successive
 * calls continue the same sequence.
 */
#include "Libraries/Visorix/Shared/Common/Random.h"

#include <chrono>
#include <cstdint>

namespace KRVV::Common {

namespace {

std::uint32_t clockSeed() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The remainder lies between 0 and 2147483646; 0 becomes 1 because a multiplicative generator
    // cannot leave state 0.
    const std::uint32_t seed = std::uint32_t(std::uint64_t(micros) & 0xffffffffu) % 2147483647u;
    return seed == 0 ? 1 : seed;
}

} // namespace

Random::Random()
    : _alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
      _engine(clockSeed()) {}

std::string Random::Alphanumeric(std::size_t length) {
    // Both ends are inclusive, hence 0 to 61 for 62 characters.
    std::uniform_int_distribution<int> pick(0, int(_alphabet.size()) - 1);
    std::string result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        result.push_back(_alphabet[std::size_t(pick(_engine))]);
    return result;
}

} // namespace KRVV::Common
