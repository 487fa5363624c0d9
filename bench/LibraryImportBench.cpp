// The library's import paths: a large capture archive from the pending folder to an open,
// written document, beside reading the archive and writing its project alone; and the tray's
// archive of 30 entries written and read, beside encoding and decoding the 30 thumbnails as
// PNG. Targets: the capture ≤ 1.5 s and ≤ 2 × (read + write); the tray archive ≤ 50 ms each
// way.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/Clock.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Import/PendingCapturesConverter.h"
#include "QuorbitEditor/Tray/TrayItem.h"
#include "QuorbitEditor/Tray/TrayManager.h"
#include "bench/BenchWidgetApplication.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 5120 × 2880 capture with enough detail that its PNG is not trivially small.
QImage largePicture() {
    // The picture is drawn from fixed formulas, so every run encodes the same pixels and timings
    // can be compared.
    QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The steps give 32 × 32 tiles, each 10 pixels short of its cell both ways, so white gaps add
    // edges. The hue moves by 37 per column and 11 per row: the tile at x = 160, y = 90 gets 37 +
    // 11 = 48.
    for (int y = 0; y < image.height(); y += 90)
        for (int x = 0; x < image.width(); x += 160)
            painter.fillRect(x, y, 150, 80,
                             QColor::fromHsv((x / 160 * 37 + y / 90 * 11) % 360, 200, 230));
    painter.setPen(Qt::black);
    // The row's own y goes into each line of text, so no two lines are the same.
    for (int y = 20; y < image.height(); y += 24)
        painter.drawText(10, y,
                         QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
    return image;
}

// The environment the benchmarks here share: a temporary library and pending folder, one document
// controller, and the large capture both as an object and as archive bytes. It is built once,
// outside every timed loop.
struct Fixture {
    Fixture() {
        // Qt reads this variable when the application object is constructed, so it has to be set
        // before the next call.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ensureWidgetApplication("LibraryImportBench");
        QuorbitDocument::registerAll();
        CaptureArchive::registerAll();
        library = root.filePath(QStringLiteral("Library"));
        pending = root.filePath(QStringLiteral("Pending"));
        QDir().mkpath(library);
        QDir().mkpath(pending);
        AutoSaveDirectoryHelper::setAutoSaveDirectory(library);
        EditorDocumentController::install(&controller);
        capture = VistrelImageCapture::createWithBitmap(Platform::Bitmap(largePicture()));
        archive = CaptureArchive::archivedData(*capture);
    }
    // The installed pointer refers to a member, so it is cleared here, before the members are
    // destroyed.
    ~Fixture() { EditorDocumentController::install(nullptr); }

    // Runs the main queue until the document's project is on disk and current.
    static void waitUntilWritten(const std::shared_ptr<ImageDocument>& document) {
        // The document is taken by reference and tested for null first, because the events run
        // below may be what fills it in. An existing file alone is not enough: the loop also waits
        // until the document has no unsaved edits.
        while (!document || document->fileURL().isEmpty() ||
               !QFileInfo::exists(document->fileURL()) || document->isDocumentEditedForUnsaved())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void closeAll() {
        // A copy of the list is walked, so closing a document cannot disturb the iteration.
        const auto open = controller.documents();
        for (const auto& each : open)
            controller.closeDocument(each);
        // Everything in the library folder goes, not just projects. The tray's picture files are
        // saved there too, so they must be made after the last call of this.
        for (const QString& name : QDir(library).entryList(QDir::Files))
            QFile::remove(QDir(library).filePath(name));
    }

    // Declared first and so destroyed last: the folder on disk outlives the controller and the
    // documents it holds.
    QTemporaryDir root;
    QString library;
    QString pending;
    EditorDocumentController controller{Platform::Clock::system()};
    std::shared_ptr<VistrelImageCapture> capture;
    QByteArray archive;
};

// Built on first use and never deleted, so nothing is torn down during static destruction, after
// Qt may already have gone.
Fixture& fixture() {
    static Fixture* made = new Fixture;
    return *made;
}

void BM_CaptureArchiveToWrittenDocument(benchmark::State& state) {
    Fixture& f = fixture();
    // The services below capture this local by reference, which is why they are replaced before
    // the function returns.
    std::shared_ptr<ImageDocument> opened;
    PendingCapturesConverter::Services services;
    services.pendingFolder = [&] { return f.pending; };
    services.openDocForImageCapture = [&](const VistrelImageCapture& capture, bool show) {
        opened = f.controller.openDocForImageCapture(capture, show);
        return opened;
    };
    services.showError = [](const Platform::Error&) {};
    services.editAfterCapture = [] { return false; };
    PendingCapturesConverter::setServices(services);
    for (auto _ : state) {
        state.PauseTiming();
        f.closeAll();
        // Without this reset the wait below would see the previous pass's document and could end
        // before the new one is open.
        opened.reset();
        QFile file(QDir(f.pending).filePath(QStringLiteral("capture.vistrelimagecapture")));
        file.open(QIODevice::WriteOnly);
        file.write(f.archive);
        // Closing flushes the buffered bytes, so the converter finds a complete archive.
        file.close();
        state.ResumeTiming();
        PendingCapturesConverter::processAnyPendingCaptures();
        // Both conditions count, the converter being idle and the document having been handed
        // over. The loop polls without sleeping, so no wake-up delay is added to the measured
        // time.
        while (PendingCapturesConverter::isRunning() || !opened)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Fixture::waitUntilWritten(opened);
    }
    PendingCapturesConverter::setServices({});
    f.closeAll();
}

void BM_BaselineReadCaptureArchive(benchmark::State& state) {
    Fixture& f = fixture();
    // Kept beside the pending folder rather than in it, so this file is never part of an import.
    const QString path = QDir(f.root.path()).filePath(QStringLiteral("alone.vistrelimagecapture"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(f.archive);
    file.close();
    for (auto _ : state) {
        CaptureRef read = CaptureArchive::readFile(path, {});
        benchmark::DoNotOptimize(read);
    }
}

void BM_BaselineWriteProject(benchmark::State& state) {
    Fixture& f = fixture();
    // Made once before the loop, so that only the save is timed.
    const auto document = ImageDocument::createDocumentFromImageRep(*f.capture->capture());
    const QString path = QDir(f.root.path()).filePath(QStringLiteral("alone.vistproj"));
    for (auto _ : state) {
        bool done = false;
        document->saveToURL(path, QString::fromLatin1(DocumentFileTypes::kProjectType),
                            Platform::Document::SaveOperationSave,
                            [&](const Platform::Error&) { done = true; });
        // The callback writes to a local of this pass, so the pass must not end before it has run.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// ---- the tray's archive

constexpr int kTrayItems = 30;

QList<QImage> thumbnails() {
    QList<QImage> pictures;
    for (int i = 0; i < kTrayItems; ++i) {
        // Each picture is shifted by its index, so all 30 differ. For i = 2, x = 10, y = 3 the
        // pixel is red 70 + 26 = 96, green 15 + 2 = 17, blue 10 ^ 3 = 9. Alpha is 255, so
        // premultiplied and plain values agree.
        QImage picture(133, 80, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(
                    x, y, qRgba((x * 7 + i * 13) % 256, (y * 5 + i) % 256, (x ^ y) % 256, 255));
        pictures.append(picture);
    }
    return pictures;
}

// A tray archive of 30 entries, each with its file and thumbnail, ready for a tray to read.
struct TrayFixture {
    TrayFixture() {
        // Fetching the shared fixture first ensures that the application and the folders exist.
        Fixture& f = fixture();
        TrayManager::registerArchiveClasses();
        archivePath = QDir(f.root.path()).filePath(QStringLiteral("TrayContents.bin"));
        const QList<QImage> pictures = thumbnails();
        Platform::MutableArray list;
        for (int i = 0; i < kTrayItems; ++i) {
            const QString path = QDir(f.library).filePath(QStringLiteral("Entry %1.png").arg(i));
            pictures[i].save(path);
            auto item = TrayItem::withDelayedLoading(path);
            // The loading flag and the thumbnail are set by hand, so each entry is archived with
            // its picture already in place.
            item->setLoading(false);
            item->setDocumentThumbnail(pictures[i]);
            list.items.append(Platform::toVariant(item));
        }
        // The file closes when the constructor ends, so the archive is fully on disk before a tray
        // opens it.
        QFile file(archivePath);
        file.open(QIODevice::WriteOnly);
        file.write(Platform::KeyedArchiver::archivedData(QVariant::fromValue(list)));
    }
    QString archivePath;
};

TrayFixture& trayFixture() {
    static TrayFixture* made = new TrayFixture;
    return *made;
}

std::unique_ptr<TrayManager> trayReading(const QString& path) {
    TrayManager::Services services;
    services.archivePath = path;
    // Answers at once in place of an alert, so a run needs nobody to respond.
    services.showMissingFilesAlert = [] { return false; };
    return std::make_unique<TrayManager>(fixture().controller, Platform::Clock::system(), services);
}

void BM_TrayArchiveRead(benchmark::State& state) {
    const TrayFixture& t = trayFixture();
    for (auto _ : state) {
        // A new manager for each pass, so every load starts from nothing; its construction and
        // destruction are part of the measured time.
        auto tray = trayReading(t.archivePath);
        tray->loadTrayData();
        // A failed or partial load would look fast, so the count is checked and a mismatch is
        // reported as an error.
        if (tray->itemCount() != kTrayItems)
            state.SkipWithError("the tray did not read its 30 entries");
    }
}

void BM_TrayArchiveWrite(benchmark::State& state) {
    const TrayFixture& t = trayFixture();
    auto tray = trayReading(t.archivePath);
    // Loaded once outside the loop, so each pass writes the same entries.
    tray->loadTrayData();
    for (auto _ : state)
        tray->writeOutData();
}

void BM_BaselineThumbnailsPngEncode(benchmark::State& state) {
    const QList<QImage> pictures = thumbnails();
    for (auto _ : state) {
        // The summed size is handed to the benchmark library below, so the encoding has a result
        // that is used.
        qsizetype bytes = 0;
        for (const QImage& picture : pictures) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            bytes += data.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_BaselineThumbnailsPngDecode(benchmark::State& state) {
    // Encoded before the loop, which leaves only decoding from memory in the timing.
    QList<QByteArray> encoded;
    for (const QImage& picture : thumbnails()) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        encoded.append(data);
    }
    for (auto _ : state)
        for (const QByteArray& data : std::as_const(encoded))
            benchmark::DoNotOptimize(QImage::fromData(data, "PNG"));
}

} // namespace

// Benchmarks run in the order registered, so by default this one has emptied the library for the
// last time before the tray's files are created there. The pass count is fixed at five.
BENCHMARK(BM_CaptureArchiveToWrittenDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineReadCaptureArchive)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineWriteProject)->Unit(benchmark::kMillisecond)->Iterations(5);
// Compare this with the PNG encoding below, and the tray read with the decoding; the difference is
// what the tray adds around its thumbnails.
BENCHMARK(BM_TrayArchiveWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrayArchiveRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineThumbnailsPngEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineThumbnailsPngDecode)->Unit(benchmark::kMillisecond);
