// Putting a 1920 × 1080 picture on a slide of a running LibreOffice Impress, beside the
// runner's own cost of reaching Impress: the same interpreter connecting over the same pipe
// and returning. Target: an insert ≤ that baseline + 0.5 s. The benchmark starts its own
// headless LibreOffice with a profile of its own and ends it by its pid.
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellImpressInserter.h"
#include "bench/BenchApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

namespace {

// Tries every 0.2 s until the office answers or the limit in seconds given as its argument has
// passed, so it can be started before the pipe exists. It exits with 1 on giving up. The pipe's
// name carries the user id and has to match the one given to --accept below.
const char* const kConnect = R"(
import os, sys, time, uno
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
deadline = time.monotonic() + float(sys.argv[1])
while True:
    try:
        resolver.resolve("uno:pipe,name=vistrel-impress-%d;urp;StarOffice.ComponentContext" % os.getuid())
        break
    except Exception:
        if time.monotonic() > deadline:
            sys.exit(1)
        time.sleep(0.2)
print("{}")
)";

bool connectOnce(double limitSeconds) {
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QString::fromLatin1(kConnect), QString::number(limitSeconds)});
    // Waits 30 s longer than the script's own limit, 40,000 ms for a limit of 10, so that the
    // script normally gives up first and reports it by its exit code.
    return python.waitForFinished(int(limitSeconds * 1000) + 30000) && python.exitCode() == 0;
}

// One headless LibreOffice for the whole run, with a picture to insert.
struct Impress {
    Impress() {
        ensureOffscreenGuiApplication();
        // Links are resolved first, because soffice.bin is looked for beside the real launcher.
        const QString launcher =
            QFileInfo(QStandardPaths::findExecutable(QStringLiteral("soffice")))
                .canonicalFilePath();
        const QString office = QFileInfo(launcher).dir().filePath(QStringLiteral("soffice.bin"));
        // Started directly where it exists, so that the process id held by office_ is the office's
        // own, which the destructor kills.
        const QString program = QFileInfo::exists(office) ? office : launcher;
        const QStringList common{QStringLiteral("--headless"), QStringLiteral("--invisible"),
                                 QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                                 QStringLiteral("-env:UserInstallation=") +
                                     QUrl::fromLocalFile(folder.filePath("profile")).toString()};
        // A first run sets up the new profile and quits; the lasting one below then starts on the
        // same profile.
        QProcess first;
        first.start(program, QStringList(common) << QStringLiteral("--terminate_after_init"));
        first.waitForFinished(120000);
        office_.start(program, QStringList(common)
                                   << QStringLiteral("--accept=pipe,name=vistrel-impress-%1;urp;")
                                          .arg(::getuid()));
        office_.waitForStarted();
        // Blocks until the pipe answers, for up to 120 s; on false both benchmarks skip.
        ready = connectOnce(120);
        picture = folder.filePath(QStringLiteral("capture.png"));
        QImage image(1920, 1080, QImage::Format_RGB32);
        // A pattern rather than one flat colour: the pixel at (300, 2) gets 44, 2 and 88.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        image.save(picture);
        SlidewellImpressInserter::setRunner(
            QStringLiteral(VISTREL_LIBEXEC_DIR "/vistrel-impress-insert"));
    }
    ~Impress() {
        ::kill(pid_t(office_.processId()), SIGKILL);
        // Reaps the killed process before the members go.
        office_.waitForFinished(10000);
    }
    // Declared before office_ and so destroyed after it: the profile is deleted only once its
    // process is gone.
    QTemporaryDir folder;
    QProcess office_;
    QString picture;
    bool ready = false;
};

Impress& impress() {
    // Ended at exit, and LibreOffice with it.
    static Impress shared;
    return shared;
}

void BM_RunnerConnectAndReturn(benchmark::State& state) {
    // The first call starts the office, outside the timed loop.
    if (!impress().ready) {
        state.SkipWithError("LibreOffice did not answer");
        return;
    }
    for (auto _ : state)
        if (!connectOnce(10))
            state.SkipWithError("the pipe did not answer");
}
BENCHMARK(BM_RunnerConnectAndReturn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InsertPictureOnNewSlide(benchmark::State& state) {
    if (!impress().ready) {
        state.SkipWithError("LibreOffice did not answer");
        return;
    }
    // An empty result from the inserter means success.
    for (auto _ : state)
        if (!SlidewellImpressInserter::insert(1, impress().picture).isEmpty())
            state.SkipWithError("the insert failed");
}
BENCHMARK(BM_InsertPictureOnNewSlide)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
