// libFuzzer entry; built only with -DVISTREL_FUZZERS=ON and clang. See
// docs/ARCHITECTURE.md (Fuzzing).
#include "QuorbitEditor/Themes/fuzz/ThemeFuzzInput.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ThemeFuzz::archivedStylesInput(data, size);
    return 0;
}
