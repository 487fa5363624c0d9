// The editor's memory over captures that are opened and closed, as its document controller
// takes them over: the resident size with the captures open beside their pixels, and what
// stays once all are closed, before and after the release the controller schedules a few
// seconds after a close (beside the size before the first capture). Targets: with the
// captures open, at most their pixels + 150 MB above the size before; once closed, their
// memory back within the release delay.
//
// In the editor window, 50 captures of a desktop (2880 x 1800, windows, text and a photograph)
// open one after another as captures do: the resident size once the documents not shown have
// let their pictures go, beside the same before they did (same run) and their pixels. And the
// switch to a document not shown until the canvas has painted it, beside the same switch to a
// document whose picture is still decoded. Targets: at most the pixels + 150 MB; the switch
// at most 50 ms.
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Platform/Core/Clock.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "bench/BenchEditorWindow.h"
#include "bench/BenchMemory.h"
#include "bench/BenchWidgetApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr double kMB = 1e6;

// A 2880 x 1800 capture of its own pixels (no two share a buffer).
std::shared_ptr<VistrelImageCapture> capture(int seed) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba((x + seed) % 256, y % 256, (x ^ y) % 256, 255);
    }
    auto made = VistrelImageCapture::createWithBitmap(Platform::Bitmap(image, QSizeF(1440, 900)));
    made->setScale(2);
    return made;
}

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A 2880 x 1800 picture of a desktop (at two pixels a point): a wallpaper gradient, windows
// with title bars and lines of text, a row of icons, and one window showing a photograph
// (smooth shapes with sensor noise, which compresses as a real one does). `seed` moves and
// words everything differently.
QImage desktopPicture(int seed) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(quint32(seed) * 7919u + 1u);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, 2880, 1800);
    wallpaper.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 160));
    wallpaper.setColorAt(1, QColor::fromHsv((seed * 37 + 90) % 360, 160, 60));
    painter.fillRect(image.rect(), wallpaper);
    QFont font = painter.font();
    font.setPixelSize(26);
    painter.setFont(font);
    for (int w = 0; w < 5; ++w) {
        const QRect frame(random.bounded(0, 1500), random.bounded(0, 900),
                          random.bounded(900, 1400), random.bounded(600, 900));
        painter.fillRect(frame.adjusted(8, 8, 8, 8), QColor(0, 0, 0, 60));
        painter.fillRect(frame, QColor(250, 250, 250));
        painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 56)), QColor(225, 225, 230));
        painter.setPen(QColor(30, 30, 30));
        painter.drawText(frame.adjusted(20, 12, -20, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Window %1 — capture %2").arg(w).arg(seed));
        for (int line = 0; line * 40 + 90 < frame.height(); ++line) {
            QString text;
            for (int word = random.bounded(6, 14); word > 0; --word)
                text += QString(random.bounded(2, 9), QChar(u'a' + random.bounded(0, 26))) +
                        QLatin1Char(' ');
            painter.drawText(frame.left() + 24, frame.top() + 100 + line * 40, text);
        }
    }
    for (int icon = 0; icon < 12; ++icon) {
        painter.setBrush(QColor::fromHsv((icon * 30 + seed) % 360, 200, 220));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRect(60 + icon * 120, 1680, 96, 96), 20, 20);
    }
    const QRect photo(random.bounded(200, 1600), random.bounded(200, 900), 1000, 640);
    painter.end();
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = photo.left(); x <= photo.right(); ++x) {
            const double u = double(x - photo.left()) / photo.width();
            const double v = double(y - photo.top()) / photo.height();
            const int noise = int(random.bounded(0, 13)) - 6;
            const int r = std::clamp(int(120 + 100 * std::sin(u * 6 + seed)) + noise, 0, 255);
            const int g = std::clamp(int(110 + 90 * std::cos(v * 5 + u * 2)) + noise, 0, 255);
            const int b = std::clamp(int(90 + 80 * std::sin((u + v) * 4)) + noise, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

std::shared_ptr<VistrelImageCapture> desktopCapture(int seed) {
    auto made = VistrelImageCapture::createWithBitmap(
        Platform::Bitmap(desktopPicture(seed), QSizeF(1440, 900)));
    made->setScale(2);
    return made;
}

bool releasedAllBut(const EditorDocumentController& controller,
                    const std::shared_ptr<MediaDocument>& shown) {
    if (controller.pictureReadBacksInFlight() > 0)
        return false;
    for (const auto& document : controller.documents())
        if (const auto image = std::dynamic_pointer_cast<ImageDocument>(document);
            image && document != shown && !image->docData()->backgroundPixelsReleased())
            return false;
    return true;
}

// A fresh autosave folder for one benchmark.
struct AutosaveFolder {
    AutosaveFolder() {
        folder = parent.filePath(QStringLiteral("Autosaved Captures"));
        QDir().mkpath(folder);
        AutoSaveDirectoryHelper::setAutoSaveDirectory(folder);
    }
    QTemporaryDir parent;
    QString folder;
};

// Each capture is shown as it comes, and written before the next, as captures are.
std::shared_ptr<ImageDocument> openShownCapture(BenchEditor& editor, int seed) {
    auto document = editor.documents.openDocForImageCapture(*desktopCapture(seed), true);
    runUntil([&] { return !document->isDocumentEditedForUnsaved(); });
    return document;
}

void BM_ClosedCapturesGiveMemoryBack(benchmark::State& state) {
    ensureOffscreenWidgetApplication("EditorMemoryBench");
    ImageDocument::registerArchiveClass();
    const int count = int(state.range(0));
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("Autosaved Captures"));
    QDir().mkpath(folder);
    AutoSaveDirectoryHelper::setAutoSaveDirectory(folder);
    Platform::ManualClock clock;
    EditorDocumentController controller{clock};
    EditorDocumentController::install(&controller);
    for (auto _ : state) {
        const double before = double(statusBytes("VmRSS"));
        std::vector<std::shared_ptr<ImageDocument>> documents;
        for (int i = 0; i < count; ++i) {
            documents.push_back(controller.openDocForImageCapture(*capture(i), false));
            // Each capture's first write lands before the next comes, as captures do.
            runUntil([&] { return !documents.back()->isDocumentEditedForUnsaved(); });
        }
        const double open = double(statusBytes("VmRSS"));
        for (const auto& document : documents)
            controller.closeDocument(document);
        runUntil([&] { return controller.closesInFlight() == 0; });
        documents.clear();
        const double closed = double(statusBytes("VmRSS"));
        clock.advance(EditorDocumentController::kMemoryReleaseDelay);
        const double released = double(statusBytes("VmRSS"));
        state.counters["pixels_MB"] = double(count) * 2880 * 1800 * 4 / kMB;
        state.counters["open_above_before_MB"] = (open - before) / kMB;
        state.counters["closed_kept_MB"] = (closed - before) / kMB;
        state.counters["after_release_kept_MB"] = (released - before) / kMB;
    }
    EditorDocumentController::install(nullptr);
}
BENCHMARK(BM_ClosedCapturesGiveMemoryBack)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CapturesOpenInTheEditorWindow(benchmark::State& state) {
    ensureOffscreenWidgetApplication("EditorMemoryBench");
    ImageDocument::registerArchiveClass();
    const int count = int(state.range(0));
    AutosaveFolder autosave;
    Platform::ManualClock clock;
    for (auto _ : state) {
        BenchEditor editor(clock);
        const double before = double(statusBytes("VmRSS"));
        std::shared_ptr<ImageDocument> last;
        for (int i = 0; i < count; ++i)
            last = openShownCapture(editor, i);
        BenchEditor::settle();
        const double decoded = double(statusBytes("VmRSS"));
        QElapsedTimer letGo;
        letGo.start();
        clock.advance(EditorDocumentController::kHiddenPicturesReleaseDelay);
        runUntil([&] { return releasedAllBut(editor.documents, last); });
        const double letGoSeconds = double(letGo.elapsed()) / 1000;
        BenchEditor::settle();
        const double released = double(statusBytes("VmRSS"));
        const double pixels = double(count) * 2880 * 1800 * 4;
        state.counters["pixels_MB"] = pixels / kMB;
        state.counters["target_MB"] = (pixels + 150 * kMB) / kMB;
        state.counters["before_MB"] = before / kMB;
        state.counters["decoded_MB"] = decoded / kMB;
        state.counters["released_MB"] = released / kMB;
        state.counters["decoded_above_before_MB"] = (decoded - before) / kMB;
        state.counters["released_above_before_MB"] = (released - before) / kMB;
        state.counters["let_go_s"] = letGoSeconds;
        editor.closeAll();
    }
}
BENCHMARK(BM_CapturesOpenInTheEditorWindow)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond);

// Argument 1: the document switched to has let its picture go (decoded from its PNG on the
// way to the canvas); 0: the baseline, the same switch with the picture still decoded.
void BM_SwitchToADocumentNotShown(benchmark::State& state) {
    ensureOffscreenWidgetApplication("EditorMemoryBench");
    ImageDocument::registerArchiveClass();
    const bool letGo = state.range(0) == 1;
    AutosaveFolder autosave;
    Platform::ManualClock clock;
    BenchEditor editor(clock);
    const auto target = openShownCapture(editor, 1);
    const auto other = openShownCapture(editor, 2);
    // The first release checks that the PNG reads back; later ones are immediate.
    clock.advance(EditorDocumentController::kHiddenPicturesReleaseDelay);
    runUntil([&] { return releasedAllBut(editor.documents, other); });
    if (!letGo)
        benchmark::DoNotOptimize(target->backgroundImageRep());
    for (auto _ : state) {
        state.PauseTiming();
        if (editor.window->currentDocument() != other &&
            !editor.paintAfter([&] { editor.window->showDocument(other); })) {
            state.SkipWithError("the canvas never painted");
            break;
        }
        BenchEditor::settle();
        if (letGo && !target->docData()->backgroundPixelsReleased() &&
            !target->docData()->releaseBackgroundPixels()) {
            state.SkipWithError("the picture was not let go");
            break;
        }
        state.ResumeTiming();
        if (!editor.paintAfter([&] { editor.window->showDocument(target); })) {
            state.SkipWithError("the canvas never painted");
            break;
        }
    }
    state.SetLabel(letGo ? "2880x1800 let go" : "2880x1800 decoded (baseline)");
    editor.closeAll();
}
BENCHMARK(BM_SwitchToADocumentNotShown)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
