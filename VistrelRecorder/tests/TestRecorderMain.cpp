// The recorder's test build: the program's own run, on the engine that records nothing when
// the environment names a fault (TestSupport::kRecorderFaultVariable), so the capture helper's
// program tests meet a recorder that fails as a broken one would.
#include "Libraries/KRVCapture/tests/FakeEngine.h"
#include "TestSupport/TestBundle.h"
#include "VistrelRecorder/RecorderProgram.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const QString fault = qEnvironmentVariable(TestSupport::kRecorderFaultVariable);
    if (fault == QLatin1String("never-announce")) {
        // Started, but never serving nor announcing itself: the helper gives up on it after
        // its wait and ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        QCoreApplication application(argc, argv);
        return application.exec();
    }
    if (!fault.isEmpty()) {
        KRVCapture::FakeEngine::Script script;
        if (fault == QLatin1String("pause-fails")) {
            script.pauseThrows = true;
        } else if (fault == QLatin1String("system-audio-in-use")) {
            script.systemAudioInUse = true;
        } else if (fault == QLatin1String("exit-after-start")) {
            // Gone as soon as a recording has started, as a crash would leave it.
            script.started = [] {
                QTimer::singleShot(std::chrono::milliseconds(10), [] { ::_exit(3); });
            };
        } else {
            std::fprintf(stderr, "VistrelRecorder2019: unknown fault \"%s\"\n", qPrintable(fault));
            return 2;
        }
        KRVCapture::FakeEngine::install(script);
    }
    return runRecorderProgram(argc, argv);
}
