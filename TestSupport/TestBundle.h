#pragma once

// The test bundle, build/tests/TestBundle/: the build's layout once more (its libraries,
// plug-ins and resources are the build's own), where the test builds of the capture helper and
// the recorder stand at the shipped programs' places, beside links of the editor and the
// helper's other programs. A program started from it finds them as the shipped ones find
// each other.

#include <QCoreApplication>
#include <QString>

namespace TestSupport {

// From a test or a benchmark of the build (build/tests/, build/bench/).
inline QString testBundlePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/TestBundle");
}

// Names a fault of the test recorder: "never-announce", "pause-fails", "exit-after-start",
// "system-audio-in-use", or "file-size-limit=BYTES" (the real engine, with no file of the
// recorder's growing past BYTES, as on a full disk). The test helper sets it from its
// --recorder-fault for the recorders it starts.
inline constexpr const char* kRecorderFaultVariable = "VISTREL_TEST_RECORDER_FAULT";

} // namespace TestSupport
