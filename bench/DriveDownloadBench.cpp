// Google Drive downloads from a stand-in on this machine (Python's http.server, in its own
// process so its buffers are not counted here): five 20 MB files through the import, beside
// one 100 MB download to a file with QNetworkAccessManager alone, and the five fetched at once
// without the import, with and without a limit on what each reply holds. Targets: the five ≤
// 1.2 × the one; the peak resident growth of the import ≤ 32 MB. The files are deleted
// outside the timing.
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"
#include "bench/BenchMemory.h"
#include "bench/BenchWidgetApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct DriveStandIn {
    DriveStandIn() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ensureWidgetApplication("DriveDownloadBench");
        const QString files = QDir(root.path()).filePath(QStringLiteral("drive/v3/files"));
        QDir().mkpath(files);
        const auto write = [](const QString& path, qint64 size) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            QByteArray block(1 << 20, 'x');
            for (qint64 written = 0; written < size; written += block.size())
                file.write(block);
        };
        for (int i = 0; i < 5; ++i)
            write(QDir(files).filePath(QStringLiteral("F%1").arg(i)), 20 << 20);
        write(QDir(files).filePath(QStringLiteral("Whole")), 100 << 20);
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"),
                             QStringLiteral("http.server"), QStringLiteral("0"),
                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"), root.path()});
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        QByteArray said;
        while (port == 0 && server.waitForReadyRead(10000)) {
            said += server.readAll();
            port = portLine.match(QString::fromLatin1(said)).captured(1).toInt();
        }
        Platform::UserDefaults::standardUserDefaults().setObject(
            QStringLiteral("http://127.0.0.1:%1/drive/v3").arg(port),
            QString::fromLatin1(GoogleImportBrowserManager::kDriveEndpointKey));
    }
    ~DriveStandIn() {
        server.terminate();
        server.waitForFinished(5000);
    }
    QTemporaryDir root;
    QTemporaryDir downloads;
    QProcess server;
    int port = 0;
};

DriveStandIn& standIn() {
    static DriveStandIn* made = new DriveStandIn;
    return *made;
}

void BM_FiveDriveDownloadsOf20MB(benchmark::State& state) {
    DriveStandIn& drive = standIn();
    if (drive.port == 0) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    qint64 growth = 0;
    GoogleImportBrowserManager::Services services;
    services.downloadFolder = drive.downloads.path();
    // The importer takes each file; they are deleted after the round, outside the timing,
    // as in the baselines: on a file system mounted with "discard" an unlink of a file just
    // written waits for its blocks to be discarded and for its pages' write-back.
    QStringList arrived;
    services.importFile = [&](const QString& path) {
        arrived.append(path);
        return true;
    };
    services.showError = [&](const Platform::Error&) { state.SkipWithError("a download failed"); };
    // One manager for every round, as the baselines keep one network access manager.
    GoogleImportBrowserManager manager(services);
    bool done = false;
    QObject::connect(&manager, &GoogleImportBrowserManager::downloadsFinished,
                     [&] { done = true; });
    for (auto _ : state) {
        done = false;
        QList<GoogleImportBrowserManager::DriveFile> files;
        for (int i = 0; i < 5; ++i)
            files.append({QStringLiteral("F%1").arg(i),
                          QStringLiteral("F%1.png").arg(i),
                          QStringLiteral("image/png"),
                          QStringLiteral("png"),
                          {},
                          {}});
        const qint64 before = statusBytes("VmRSS");
        resetPeak();
        manager.downloadFiles(files, QStringLiteral("token"));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        growth = std::max(growth, statusBytes("VmHWM") - before);
        state.PauseTiming();
        for (const QString& path : std::as_const(arrived))
            QFile::remove(path);
        arrived.clear();
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = double(growth) / double(1 << 20);
}

void BM_BaselineOne100MBDownloadToAFile(benchmark::State& state) {
    DriveStandIn& drive = standIn();
    if (drive.port == 0) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    QNetworkAccessManager network;
    for (auto _ : state) {
        QFile file(QDir(drive.downloads.path()).filePath(QStringLiteral("whole")));
        file.open(QIODevice::WriteOnly);
        QNetworkReply* reply = network.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/drive/v3/files/Whole").arg(drive.port))));
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        file.write(reply->readAll());
        file.close();
        reply->deleteLater();
        state.PauseTiming();
        QFile::remove(file.fileName());
        state.ResumeTiming();
    }
}

// The same five files fetched at once with QNetworkAccessManager alone: what the stand-in
// server gives to parallel downloads, without the import around them.
// state.range(0): the bytes each reply may hold before the socket is left unread (0: no limit).
void BM_BaselineFivePlainParallelDownloads(benchmark::State& state) {
    DriveStandIn& drive = standIn();
    if (drive.port == 0) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    QNetworkAccessManager network;
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS");
        resetPeak();
        int running = 5;
        QStringList arrived;
        for (int i = 0; i < 5; ++i) {
            auto* file =
                new QFile(QDir(drive.downloads.path()).filePath(QStringLiteral("plain%1").arg(i)));
            file->open(QIODevice::WriteOnly);
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(
                QStringLiteral("http://127.0.0.1:%1/drive/v3/files/F%2").arg(drive.port).arg(i))));
            reply->setReadBufferSize(state.range(0));
            QObject::connect(reply, &QNetworkReply::readyRead,
                             [file, reply] { file->write(reply->readAll()); });
            QObject::connect(reply, &QNetworkReply::finished, [file, reply, &running, &arrived] {
                file->write(reply->readAll());
                arrived.append(file->fileName());
                delete file;
                reply->deleteLater();
                --running;
            });
        }
        while (running > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        growth = std::max(growth, statusBytes("VmHWM") - before);
        state.PauseTiming();
        for (const QString& path : std::as_const(arrived))
            QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = double(growth) / double(1 << 20);
}

} // namespace

BENCHMARK(BM_FiveDriveDownloadsOf20MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineOne100MBDownloadToAFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineFivePlainParallelDownloads)
    ->Arg(0)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
