#pragma once

#include <QString>

#include <memory>

class DeviceSource;

// What a run of the helper is given beside its command line.
struct HelperProgramSetup {
    // The version it tells the editor and other programs; the suite's own when empty.
    QString version;
    // The microphones, cameras and sound-server monitor it offers; the machine's when null.
    std::shared_ptr<DeviceSource> devices;
};

// The capture helper from its start to its quit: what the program's main runs, and what the
// tests' build of it runs with devices and a version of its own.
int runCaptureHelperProgram(int argc, char** argv, const HelperProgramSetup& setup = {});
