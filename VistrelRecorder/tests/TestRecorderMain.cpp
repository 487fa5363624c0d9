// The recorder's test build: the program's own run, on the engine that records nothing when
// the environment names a fault (TestSupport::kRecorderFaultVariable), so the capture helper's
// program tests meet a recorder that fails as a broken one would. A file size limit keeps the
// real engine and makes its writes fail as they do once the disk is full (a private file
// system of a given size needs root).
#include "Libraries/KRVCapture/tests/FakeEngine.h"
#include "TestSupport/TestBundle.h"
#include "VistrelRecorder/RecorderProgram.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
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
    const QLatin1String sizeLimit("file-size-limit=");
    if (fault.startsWith(sizeLimit)) {
        bool number = false;
        const rlim_t bytes = fault.mid(sizeLimit.size()).toULongLong(&number);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        // Ignored, a write past the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        if (!number || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::fprintf(stderr, "VistrelRecorder2019: no file size limit \"%s\"\n",
                         qPrintable(fault));
            return 2;
        }
        return runRecorderProgram(argc, argv);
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
