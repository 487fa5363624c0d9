#pragma once

#include "Platform/Desktop/Application.h"

// The programs' own application class for benchmarks that run what the programs run (hot
// keys, the link between them), made once on the first call under the given program name.
inline Platform::Application& benchPlatformApplication(const char* programName) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static auto* app = [] {
        Platform::Application::prepareProcess();
        return new Platform::Application(argc, argv);
    }();
    return *app;
}
