// libFuzzer entry; built only with -DVISTREL_FUZZERS=ON and clang. See
// docs/ARCHITECTURE.md (Fuzzing).
#include "Libraries/KRVConnect/fuzz/ConnectFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConnectFuzz::requestInput(data, size);
    return 0;
}
