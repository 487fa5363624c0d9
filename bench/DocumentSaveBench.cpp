// A save of a large capture as the editor runs it: the main thread takes the snapshot and
// goes back to work; encoding and the atomic replace run on the write queue.

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Platform/Core/Clock.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditJournal.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "bench/BenchApplication.h"
#include "bench/BenchDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);

void ensureApplication() {
    ensureOffscreenGuiApplication();
}

// A 2880×1800 double-density capture with 200 objects.
std::shared_ptr<ImageDocument> captureDocument() {
    ensureApplication();
    return benchCaptureDocument(200);
}

// Runs the main queue until the save has reported back.
void waitFor(const bool& done) {
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The time the main thread is held by a save. Target: under 16 ms, one frame.
void BM_SaveBlocksTheMainThread(benchmark::State& state) {
    const auto document = captureDocument();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Capture.vistproj"));
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        document->saveToURL(path, kProject, Platform::Document::SaveOperationSave,
                            [&](const Platform::Error&) { done = true; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        waitFor(done);
    }
}
BENCHMARK(BM_SaveBlocksTheMainThread)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The whole save, until the written file is reported back on the main thread. Target: under
// 700 ms.
void BM_SaveCompletes(benchmark::State& state) {
    const auto document = captureDocument();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Capture.vistproj"));
    for (auto _ : state) {
        bool done = false;
        document->saveToURL(path, kProject, Platform::Document::SaveOperationSave,
                            [&](const Platform::Error&) { done = true; });
        waitFor(done);
    }
}
BENCHMARK(BM_SaveCompletes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the saved project. Target: under 300 ms.
void BM_OpenSavedProject(benchmark::State& state) {
    const auto document = captureDocument();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Capture.vistproj"));
    bool done = false;
    document->saveToURL(path, kProject, Platform::Document::SaveOperationSave,
                        [&](const Platform::Error&) { done = true; });
    waitFor(done);
    for (auto _ : state) {
        auto opened = std::make_shared<ImageDocument>();
        benchmark::DoNotOptimize(opened->initWithContentsOfURL(path, kProject, nullptr));
    }
}
BENCHMARK(BM_OpenSavedProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of a save: one PNG encode of the capture's background. A project save (its
// preview encode beside the background's, or the preview alone once the background's bytes
// are kept) should take no more than 1.15 times this.
void BM_BackgroundPNGEncode(benchmark::State& state) {
    const auto document = captureDocument();
    const Platform::Bitmap background = *document->backgroundImageRep();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Platform::ImageCodecs::write(background, Platform::BitmapFileType::PNG));
}
BENCHMARK(BM_BackgroundPNGEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

// A save after only an object moved: the background's PNG bytes are kept, so the save is the
// preview and the archive. Target: ≤ 0.5 × one PNG encode of the background.
void BM_SaveAfterAnObjectMoved(benchmark::State& state) {
    const auto document = captureDocument();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Capture.vistproj"));
    auto save = [&] {
        bool done = false;
        document->saveToURL(path, kProject, Platform::Document::SaveOperationSave,
                            [&](const Platform::Error&) { done = true; });
        waitFor(done);
    };
    save();
    const auto moved = std::dynamic_pointer_cast<ShapeGraphic>(document->objects().value(0));
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (moved)
            moved->moveBy(QPointF(step++ % 2 ? -5 : 5, 0));
        state.ResumeTiming();
        save();
    }
}
BENCHMARK(BM_SaveAfterAnObjectMoved)->Unit(benchmark::kMillisecond)->Iterations(3);

// Making an edit durable between the whole writes: the journal of a capture after an object
// moved, from the snapshot on the main thread until it is on disk. Beside
// BM_SaveAfterAnObjectMoved, the whole write of the same change. Target: ≤ 0.25 × that.
void BM_JournalAfterAnObjectMoved(benchmark::State& state) {
    const auto document = captureDocument();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Capture.vistproj"));
    bool saved = false;
    document->saveToURL(path, kProject, Platform::Document::SaveOperationSave,
                        [&](const Platform::Error&) { saved = true; });
    waitFor(saved);
    const QString journal = EditJournal::pathFor(path);
    const auto moved = std::dynamic_pointer_cast<ShapeGraphic>(document->objects().value(0));
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (moved)
            moved->moveBy(QPointF(step++ % 2 ? -5 : 5, 0));
        state.ResumeTiming();
        const auto encoder =
            document->snapshotOfType(QString::fromLatin1(EditJournal::kSnapshotType), nullptr);
        if (!Platform::Document::writeSnapshot(encoder, journal, nullptr))
            state.SkipWithError("the journal was not written");
    }
}
BENCHMARK(BM_JournalAfterAnObjectMoved)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first save of a document, whose background has no PNG bytes kept yet.
void BM_FirstSaveCompletes(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Capture.vistproj"));
    for (auto _ : state) {
        state.PauseTiming();
        const auto document = captureDocument();
        state.ResumeTiming();
        bool done = false;
        document->saveToURL(path, kProject, Platform::Document::SaveOperationSave,
                            [&](const Platform::Error&) { done = true; });
        waitFor(done);
    }
}
BENCHMARK(BM_FirstSaveCompletes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of the main thread's share of a write: the snapshot alone.
void BM_SnapshotAlone(benchmark::State& state) {
    const auto document = captureDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(document->snapshotOfType(kProject, nullptr));
}
BENCHMARK(BM_SnapshotAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// An editor with its document controller and autosave folder, as the capture takeover, the
// close and the minute's autosave meet them. Target for each: under 16 ms on the main thread.
struct Editor {
    QTemporaryDir parent;
    QString folder = parent.filePath(QStringLiteral("Autosaved Captures"));
    Platform::ManualClock clock;
    EditorDocumentController controller{clock};
    Editor() {
        ensureApplication();
        QDir().mkpath(folder);
        AutoSaveDirectoryHelper::setAutoSaveDirectory(folder);
        EditorDocumentController::install(&controller);
    }
    ~Editor() { EditorDocumentController::install(nullptr); }
    std::shared_ptr<ImageDocument> takeOver() {
        const auto capture =
            VistrelImageCapture::createWithBitmap(*captureDocument()->backgroundImageRep());
        capture->setScale(2);
        return controller.openDocForImageCapture(*capture, false);
    }
};

void BM_TakeoverBlocksTheMainThread(benchmark::State& state) {
    Editor editor;
    const auto capture =
        VistrelImageCapture::createWithBitmap(*captureDocument()->backgroundImageRep());
    capture->setScale(2);
    for (auto _ : state) {
        const auto document = editor.controller.openDocForImageCapture(*capture, false);
        state.PauseTiming();
        while (document->isDocumentEditedForUnsaved())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        editor.controller.closeDocument(document);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeoverBlocksTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseOfAnEditedCaptureBlocksTheMainThread(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        state.PauseTiming();
        const auto document = editor.takeOver();
        // Its first write lands before the edit that the close then writes.
        while (document->isDocumentEditedForUnsaved())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        document->updateChangeCount(Platform::Document::ChangeDone);
        state.ResumeTiming();
        editor.controller.closeDocument(document);
        state.PauseTiming();
        while (editor.controller.closesInFlight() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseOfAnEditedCaptureBlocksTheMainThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_AutosaveElsewhereBlocksTheMainThread(benchmark::State& state) {
    Editor editor;
    const auto document = captureDocument();
    document->setFileURL(editor.parent.filePath(QStringLiteral("Elsewhere.vistproj")));
    document->setFileType(kProject);
    editor.controller.addDocument(document, false);
    for (auto _ : state) {
        state.PauseTiming();
        document->updateChangeCount(Platform::Document::ChangeDone);
        state.ResumeTiming();
        editor.controller.autosaveDocumentsElsewhere();
        state.PauseTiming();
        while (document->isSaving())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveElsewhereBlocksTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
