// libFuzzer entry; built only with -DVISTREL_FUZZERS=ON and clang. See
// docs/ARCHITECTURE.md (Fuzzing).
#include "Platform/Ipc/fuzz/WireFormatFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::wireFormatFuzzInput(data, size);
    return 0;
}
