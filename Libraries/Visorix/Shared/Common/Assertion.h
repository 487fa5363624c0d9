#pragma once

namespace KRVV::Common {

// Stops the process with the failed condition's text: for programming errors (constants of
// the calling code), kept in release builds, where assert() is compiled out.
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

} // namespace KRVV::Common

#define KRVV_ASSERT(condition, text)                                                               \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::KRVV::Common::AssertionFailed(text, __FILE__, __LINE__);                             \
    } while (false)
