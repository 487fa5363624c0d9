// The helper's taking in of the desktop's screenshots, beside its baseline in the same run:
//   build/bench/PanoramicBench
// Target: from the screenshot file's close to its capture archive written at most 1.5 x the
// baseline, decoding that PNG and writing its archive alone.
#include "BenchWidgetApplication.h"
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/GrabCaptureHandler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 1440 x 900 screen with detail, so decoding and encoding have real work.
const QByteArray& screenshotPNG() {
    static const QByteArray data = [] {
        QImage image(1440, 900, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xff000000u | quint32((x * 7) & 0xff) << 16 | quint32((y * 3) & 0xff) << 8 |
                          quint32(((x / 8) ^ (y / 8)) * 13 & 0xff);
        }
        return Platform::ImageCodecs::write(Platform::Bitmap(image), Platform::BitmapFileType::PNG);
    }();
    return data;
}

void setUp() {
    // Settings and the pending folder in a folder of the run's own, never the user's.
    static QTemporaryDir home;
    if (qgetenv("XDG_DATA_HOME") != QFile::encodeName(home.filePath("data"))) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    }
    if (ensureWidgetApplication("PanoramicBench"))
        CaptureArchive::registerAll();
}

void BM_DecodeAndWriteArchiveBaseline(benchmark::State& state) {
    setUp();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("shot.png")));
    file.open(QIODevice::WriteOnly);
    file.write(screenshotPNG());
    file.close();
    for (auto _ : state) {
        QFile in(file.fileName());
        in.open(QIODevice::ReadOnly);
        auto decoded = Platform::ImageCodecs::read(in.readAll());
        auto capture = VistrelImageCapture::createWithBitmap(decoded->bitmap);
        const auto written = CaptureArchive::writeCaptureArchive(*capture, folder.path(), QStringLiteral("archive"));
        benchmark::DoNotOptimize(written);
        QFile::remove(*written);
    }
}
BENCHMARK(BM_DecodeAndWriteArchiveBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file written whole beside the watched folder and moved in (its arrival is its close),
// then the time until the executor has written its archive.
void BM_ScreenshotClosedToArchiveWritten(benchmark::State& state) {
    setUp();
    QTemporaryDir root;
    const QString watched = root.filePath(QStringLiteral("Screenshots"));
    QDir().mkpath(watched);
    Platform::UserDefaults::standardUserDefaults().setObject(QStringList{watched},
                                                             QLatin1String(GrabCaptureHandler::kFoldersKey));
    VistrelSharedUserDefaults::standardUserDefaults().setBool(true, QLatin1String(keySharedPref_GrabCaptureEnabled));
    Platform::MemoryPasteboard pasteboard;
    CaptureProfileExecutor::Services services;
    services.pasteboard = &pasteboard;
    CaptureProfileExecutor executor(services);
    std::optional<QString> archive;
    GrabCaptureHandler::Services grab;
    const QDir pending(URLVistrelDirectories::vistrelPendingCapturesURL());
    for (const QString& left : pending.entryList(QDir::Files))
        QFile::remove(pending.filePath(left));
    grab.captureFinished = [&](const std::shared_ptr<VistrelImageCapture>& capture) {
        // The hand-off every capture takes: clipboard choice, archive, editor.
        const bool written = executor.finishImageCapture(capture);
        const QStringList files = pending.entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
        if (written && !files.isEmpty())
            archive = pending.filePath(files.first());
        return written;
    };
    GrabCaptureHandler handler(std::move(grab));
    handler.turnOnFileWatcher();
    int shot = 0;
    for (auto _ : state) {
        const QString staged = root.filePath(QStringLiteral("staged.png"));
        QFile out(staged);
        out.open(QIODevice::WriteOnly);
        out.write(screenshotPNG());
        out.close();
        archive.reset();
        QElapsedTimer timer;
        timer.start();
        QFile::rename(staged, watched + QStringLiteral("/Screenshot from 2024-05-01 %1.png").arg(++shot));
        while (!archive)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QFile::remove(*archive);
    }
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(GrabCaptureHandler::kFoldersKey));
    VistrelSharedUserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(keySharedPref_GrabCaptureEnabled));
}
BENCHMARK(BM_ScreenshotClosedToArchiveWritten)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
