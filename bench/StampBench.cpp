// The stamp gallery over a synthetic library of 2,000 stamps (half PDFs with search terms, half
// PNGs) in 40 categories with language folders, made here; each beside a baseline of the same run:
// - listing a 200-entry category on the main thread beside a plain `QDirIterator` listing of the
//   same folder (goal: 3× at most; aim: 30 ms);
// - the full background load until every PDF's terms are in, beside the same walk reading only
//   file names (report; aim: 3 s);
// - a search per keystroke beside a linear substring scan over the same terms, pre-lowered
//   (goal: 1.5× at most; aim: 10 ms);
// - painting 500 tiles cold (each file changed since its last picture, so it is read and scaled
//   again; aim: 5 ms a tile) and warm (aim: 0.2 ms a tile) beside drawing the same PNGs scaled
//   with `QPainter::drawImage`;
// - the resident memory the full load's item list with its terms adds (aim: 50 MB).
#include "BenchApplication.h"
#include "BenchMemory.h"

#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Stamps/CustomStampKeywords.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"
#include "QuorbitEditor/Stamps/tests/StampFixtures.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The terms of the PDFs cycle through these eight words, so 1,000 PDFs give 125 for each word.
const QStringList kWords = {"arrow",   "circle", "check", "cross",
                            "pointer", "label",  "star",  "note"};

// Built once and shared by the benchmarks below, so each one and its baseline see the same files.
// The constructor does all the writing; nothing changes the file contents afterwards, and the cold
// painting run only changes their modification times.
struct Library {
    QTemporaryDir dir;
    StampFolders folders;
    CustomStampKeywords* store;
    QString big;

    Library() {
        // The application has to exist before the rest: waitFor() depends on event processing,
        // which needs it.
        ensureOffscreenGuiApplication();
        QuorbitAnnotations::registerAll();
        folders.builtInBase = dir.filePath("app");
        folders.customBase = dir.filePath("group");
        store = new CustomStampKeywords(dir.filePath("group/stampKeywords"));
        int made = 0;
        for (int c = 0; c < 40; ++c) {
            const QString category =
                folders.builtInRoot() + QStringLiteral("/Category %1.localized").arg(c);
            // Category 0 gets 200 files and the other 39 share 1,800. 1,800 / 39 is 46 with 6 left
            // over, so categories 1 to 6 hold 47 and the rest 46: 200 + 6 × 47 + 33 × 46 = 2,000.
            const int count = c == 0 ? 200 : (2000 - 200) / 39 + (c <= (2000 - 200) % 39 ? 1 : 0);
            for (int i = 0; i < count; ++i, ++made) {
                // Every tenth file goes into a language folder. In category 0 that leaves 180
                // files directly in the category and 20 in en.stamps.
                const QString folder = i % 10 == 9 ? category + "/en.stamps" : category;
                // Only odd values of `made` become PDFs, so the word index uses made / 2: files 1,
                // 3 and 5 get arrow, circle and check. Indexing with `made` itself would reach
                // only every second word.
                const QString terms =
                    kWords[(made / 2) % kWords.size()] + QStringLiteral(", item%1").arg(made);
                // `made` runs on across categories, so the two kinds stay at exactly 1,000 each
                // even where a category has an odd count. The hue is taken modulo 360 because
                // QColor accepts hues from 0 to 359.
                if (made % 2)
                    StampFixtures::writePdf(folder + QStringLiteral("/Stamp %1.pdf").arg(i), terms);
                else
                    StampFixtures::writePng(folder + QStringLiteral("/Stamp %1.png").arg(i),
                                            QColor::fromHsv(made % 360, 200, 200), 48);
            }
            if (c == 0)
                big = category;
        }
        // The custom folder exists but stays empty, so the 2,000 stamps all lie under the built-in
        // root, which is the tree BM_FullLoadBaseline walks.
        QDir().mkpath(folders.customStampsPath());
    }
    // The first caller pays for writing the files. Callers ask for the library before their timing
    // loop, so that cost stays out of the results. The object is never deleted, and references to
    // it hold until the process ends.
    static Library& shared() {
        static Library* library = new Library;
        return *library;
    }
};

// Returns true as soon as the condition holds, without touching events if it already does, and
// false once 60 seconds have passed.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        // Work posted to this thread is delivered only while its events are processed, so a plain
        // sleep here would hold back the very callback being waited for. The 5 ms cap lets the
        // condition and the clock be looked at again soon.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_ListCategory(benchmark::State& state) {
    Library& lib = Library::shared();
    StampGalleryManager manager(lib.folders, lib.store);
    for (auto _ : state) {
        // Category 0 is the 200-file one, the same folder the baseline reaches through
        // Library::big.
        manager.setStampSubpath(QStringLiteral("/Stamps.localized/Category 0.localized"));
        benchmark::DoNotOptimize(manager.currentFolderContents().size());
    }
    state.counters["tiles"] = double(manager.currentFolderContents().size());
}

void BM_ListCategoryBaseline(benchmark::State& state) {
    Library& lib = Library::shared();
    for (auto _ : state) {
        QStringList names;
        // Not recursive: it meets 181 entries, the 180 files directly in the category and the
        // en.stamps folder as one.
        QDirIterator it(lib.big, QDir::AllEntries | QDir::NoDotAndDotDot);
        while (it.hasNext())
            names.append(it.next());
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_FullLoad(benchmark::State& state) {
    Library& lib = Library::shared();
    for (auto _ : state) {
        // A fresh store each round: terms come from the files again.
        auto* store = new CustomStampKeywords(lib.dir.filePath("group/none"));
        StampGalleryManager manager(lib.folders, store);
        bool listed = false;
        manager.loadAllStamps([&] { listed = true; });
        waitFor([&] { return listed; });
        // The callback tells only that the list is there; terms may still be arriving. Each check
        // stops at the first PDF without them. keywords() is tested for presence, not content, so
        // a PDF whose terms turned out empty would count as read. PNGs are left out because the
        // fixtures give them no terms.
        waitFor([&] {
            for (const auto& item : manager.allStamps())
                if (!item->isFolder() && item->filePathOnDisk().endsWith(".pdf") &&
                    !item->keywords())
                    return false;
            return true;
        });
        state.counters["stamps"] = double(manager.allStamps().size());
    }
}

// What the list of every stamp with its terms holds on to: resident memory before the load and
// after it, with the list still alive.
void BM_ItemListMemory(benchmark::State& state) {
    Library& lib = Library::shared();
    for (auto _ : state) {
        auto* store = new CustomStampKeywords(lib.dir.filePath("group/none"));
        // Read after the store is made and before the manager, so the difference covers the
        // manager, its items and whatever the store grows by.
        const qint64 before = statusBytes("VmRSS");
        StampGalleryManager manager(lib.folders, store);
        bool listed = false;
        manager.loadAllStamps([&] { listed = true; });
        waitFor([&] { return listed; });
        // Terms are loaded here directly, item by item, so they are surely part of the second
        // reading without waiting for background work.
        for (const auto& item : manager.allStamps())
            item->loadKeywords(*store);
        state.counters["list_MB"] = double(statusBytes("VmRSS") - before) / (1024.0 * 1024.0);
        state.counters["stamps"] = double(manager.allStamps().size());
    }
}

void BM_FullLoadBaseline(benchmark::State& state) {
    Library& lib = Library::shared();
    for (auto _ : state) {
        QStringList names;
        QDirIterator it(lib.folders.builtInRoot(), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(it.next());
        benchmark::DoNotOptimize(names.size());
    }
}

// A manager with the whole library listed and the terms loaded, plus the same terms lower-cased
// for the baseline scan. Both are prepared once, outside the timing of the benchmarks that use
// them.
struct Loaded {
    std::unique_ptr<StampGalleryManager> manager;
    QList<QStringList> lowered;
    static Loaded& shared() {
        static Loaded* loaded = [] {
            auto* l = new Loaded;
            Library& lib = Library::shared();
            l->manager = std::make_unique<StampGalleryManager>(lib.folders, lib.store);
            bool done = false;
            l->manager->loadAllStamps([&] { done = true; });
            waitFor([&] { return done; });
            l->manager->setStampSubpath(QStringLiteral("/Stamps.localized/Category 3.localized"));
            // One entry is appended for each item, an empty one where there are no terms, so the
            // baseline scans as many lists as the manager has items. Lowering is needed because
            // the baseline compares case-sensitively.
            for (const auto& item : l->manager->allStamps()) {
                item->loadKeywords(*lib.store);
                QStringList terms;
                for (const QString& t : item->keywords().value_or(QStringList()))
                    terms.append(t.toLower());
                l->lowered.append(terms);
            }
            return l;
        }();
        return *loaded;
    }
};

// Of the fixture words, "a" is in arrow, label and star (375 PDFs), "ar" in arrow and star (250),
// and from "arr" on only arrow is left (125). The last three add a second piece, which matches the
// item terms.
const QStringList kKeystrokes = {"a",     "ar",      "arr",      "arro",
                                 "arrow", "arrow i", "arrow it", "arrow ite"};

void BM_SearchKeystroke(benchmark::State& state) {
    Loaded& loaded = Loaded::shared();
    int k = 0;
    for (auto _ : state) {
        loaded.manager->searchWithString(kKeystrokes[k++ % kKeystrokes.size()]);
        benchmark::DoNotOptimize(loaded.manager->arrangedObjects().size());
    }
    // This count belongs to whichever keystroke came last, which depends on the number of rounds.
    // The fixed search for "arrow" after it gives figures that can be compared between runs.
    state.counters["results"] = double(loaded.manager->arrangedObjects().size());
    loaded.manager->searchWithString(QStringLiteral("arrow"));
    state.counters["arrow_results"] = double(loaded.manager->arrangedObjects().size());
    state.counters["sections"] = loaded.manager->numberOfSections();
}

void BM_SearchKeystrokeBaseline(benchmark::State& state) {
    Loaded& loaded = Loaded::shared();
    int k = 0;
    for (auto _ : state) {
        const QStringList pieces = kKeystrokes[k++ % kKeystrokes.size()].split(' ');
        int found = 0;
        for (const QStringList& terms : std::as_const(loaded.lowered)) {
            // A stamp is found when each piece occurs in some term, not necessarily the same one:
            // "arrow ite" finds the terms arrow and item1 through one piece each. A stamp without
            // terms fails on its first piece.
            bool all = true;
            for (const QString& piece : pieces) {
                // split() keeps empty parts, such as after a trailing space. Without this skip, an
                // empty piece would rule out stamps that have no terms.
                if (piece.isEmpty())
                    continue;
                bool any = false;
                for (const QString& term : terms)
                    if (term.contains(piece)) {
                        any = true;
                        break;
                    }
                all = all && any;
            }
            found += all;
        }
        benchmark::DoNotOptimize(found);
    }
}

// Takes the first 500 of the 1,000 PNGs in the manager's own order, so the painting benchmarks
// work on the same tiles.
QList<StampGalleryItemRef> pngTiles() {
    Loaded& loaded = Loaded::shared();
    QList<StampGalleryItemRef> tiles;
    for (const auto& item : loaded.manager->allStamps())
        if (!item->isFolder() && item->filePathOnDisk().endsWith(".png") && tiles.size() < 500)
            tiles.append(item);
    return tiles;
}

void BM_PaintTilesWarm(benchmark::State& state) {
    const auto tiles = pngTiles();
    QImage canvas(56, 56, QImage::Format_ARGB32_Premultiplied);
    // Makes the pictures ahead of the timing, so the loop below finds them ready.
    for (const auto& tile : tiles)
        tile->imageRepresentation();
    // One round paints all 500 tiles, so 0.2 ms a tile reads as 100 ms in the report.
    for (auto _ : state) {
        QPainter painter(&canvas);
        for (const auto& tile : tiles)
            tile->drawInRect(painter, QRectF(0, 0, 56, 56), false);
    }
    state.counters["tiles"] = double(tiles.size());
}

// Each round finds every file changed since its picture was made: the cache reads and scales
// it again.
void BM_PaintTilesCold(benchmark::State& state) {
    const auto tiles = pngTiles();
    QImage canvas(56, 56, QImage::Format_ARGB32_Premultiplied);
    // Starting a day back and moving on a whole second per round gives each round of a run a new
    // time, even on a file system that keeps only seconds.
    QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
    for (auto _ : state) {
        state.PauseTiming();
        stamp = stamp.addSecs(1);
        for (const auto& tile : tiles) {
            // The file must be open for its time to be set. ReadWrite leaves the content alone,
            // where WriteOnly would empty the file.
            QFile file(tile->filePathOnDisk());
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(stamp, QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        QPainter painter(&canvas);
        for (const auto& tile : tiles)
            tile->drawInRect(painter, QRectF(0, 0, 56, 56), false);
    }
    state.counters["tiles"] = double(tiles.size());
}

void BM_PaintTilesBaseline(benchmark::State& state) {
    const auto tiles = pngTiles();
    // Decoded before the timing, so the loop measures only scaling and drawing.
    QList<QImage> images;
    for (const auto& tile : tiles)
        images.append(QImage(tile->filePathOnDisk()));
    QImage canvas(56, 56, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A margin of 7 on each side of the 56-pixel canvas leaves 42.
        for (const QImage& image : images)
            painter.drawImage(QRectF(7, 7, 42, 42), image);
    }
}

} // namespace

BENCHMARK(BM_ListCategory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCategoryBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullLoadBaseline)->Unit(benchmark::kMillisecond);
// One round only: a second could reuse heap the first had freed and would then show less growth.
BENCHMARK(BM_ItemListMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTilesWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTilesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTilesBaseline)->Unit(benchmark::kMillisecond);
