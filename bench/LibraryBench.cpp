// The library over 10,000 generated captures (100 tags, 30 applications), each figure beside
// its baseline in the same run:
// - the first load, off the main thread, beside a plain listing and statx of the folder, with
//   the longest stall of the main thread meanwhile (target ≤ 1.5 s, ≤ 3 × the listing, no
//   stall > 50 ms);
// - the first grid paint with warm caches and a scroll through every item, beside a QListView
//   in icon mode showing the same thumbnails from memory (≤ 1.5 × its paint, frame p95 ≤ 16 ms
//   and ≤ 1.5 × its p95; thumbnail memory within the 256 MB cap);
// - a filter, search and sort pass beside one case-folded contains over the titles plus a sort
//   of the dates (≤ 100 ms); the filter column rebuilt (≤ 200 ms);
// - 100 files created within 0.4 s: exactly one reload.
// Run on the test desktop for the painting figures: scripts/test-env -- build/bench/LibraryBench
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Library/LibraryGridModel.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "bench/BenchWidgetApplication.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr int kCaptures = 10000;

struct Fixture {
    Fixture() {
        ensureWidgetApplication("LibraryBench");
        QImage image(64, 48, QImage::Format_RGB32);
        for (int i = 0; i < kCaptures; ++i) {
            image.fill(QColor::fromHsv(i * 7 % 360, 180, 220));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            const QString path =
                QDir(root.path())
                    .filePath(QStringLiteral("shot %1.png").arg(i, 5, 10, QLatin1Char('0')));
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(png);
            out.close();
            URLTagging::setTags(path, {QStringLiteral("tag %1").arg(i % 100)});
            URLVistrelCommon1::setMetadataStringValue(
                path, QStringLiteral("Application %1").arg(i % 30),
                QString::fromLatin1(CaptureMetadata::kApplicationNameAttribute));
            thumbnails.append(image.scaled(LibraryGridModel::kThumbnailSide,
                                           LibraryGridModel::kThumbnailSide, Qt::KeepAspectRatio));
            titles.append(QFileInfo(path).completeBaseName());
        }
    }
    QTemporaryDir root;
    QList<QImage> thumbnails;
    QStringList titles;
};

Fixture& fixture() {
    static Fixture* made = new Fixture;
    return *made;
}

void spin(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The longest gap between the main loop's turns while `work` runs.
struct StallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    StallMeter() {
        clock.start();
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        timer.start();
    }
};

void BM_LibraryFirstLoad(benchmark::State& state) {
    Fixture& f = fixture();
    qint64 stall = 0;
    for (auto _ : state) {
        LibraryViewController library(f.root.path());
        StallMeter meter;
        library.openLibrary();
        spin([&] { return library.loadCount() >= 1; });
        stall = std::max(stall, meter.longest);
    }
    state.counters["main_stall_ms"] = double(stall);
}

void BM_BaselineListingAndStatx(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString& name : QDir(f.root.path()).entryList(QDir::Files)) {
            struct statx info {};
            const QByteArray path = QFile::encodeName(QDir(f.root.path()).filePath(name));
            if (::statx(AT_FDCWD, path.constData(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME,
                        &info) == 0)
                bytes += qint64(info.stx_size);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// One library shared by the passes that need it loaded.
LibraryViewController& loadedLibrary() {
    static LibraryViewController* library = [] {
        auto* made = new LibraryViewController(fixture().root.path());
        made->resize(1280, 800);
        made->openLibrary();
        spin([&] { return made->loadCount() >= 1; });
        return made;
    }();
    return *library;
}

void BM_FilterSearchSortPass(benchmark::State& state) {
    LibraryViewController& library = loadedLibrary();
    auto& browser = library.browser();
    for (auto _ : state) {
        // One pass: the tag filter, a search and a new sort (sorting runs the pass).
        state.PauseTiming();
        browser.currentFilter = CaptureBrowserController::Tags;
        browser.currentTagSet = {QStringLiteral("tag 7")};
        browser.setSearchFilterText(QStringLiteral("shot 0"));
        state.ResumeTiming();
        browser.sortItemsBy(CaptureBrowserController::Name, -1);
        benchmark::DoNotOptimize(browser.currentFiles().size());
        state.PauseTiming();
        browser.currentFilter = CaptureBrowserController::AllFiles;
        browser.setSearchFilterText(QString());
        state.ResumeTiming();
    }
}

void BM_BaselineFoldedContainsAndDateSort(benchmark::State& state) {
    Fixture& f = fixture();
    QList<QDateTime> dates;
    for (int i = 0; i < kCaptures; ++i)
        dates.append(QDateTime::fromSecsSinceEpoch(1'700'000'000 + (i * 7919) % 100000));
    for (auto _ : state) {
        const QString needle = QStringLiteral("shot 0").toCaseFolded();
        int found = 0;
        for (const QString& title : f.titles)
            found += title.toCaseFolded().contains(needle);
        QList<QDateTime> sorted = dates;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_FilterColumnRebuild(benchmark::State& state) {
    LibraryViewController& library = loadedLibrary();
    for (auto _ : state)
        library.rebuildFilterColumn();
}

// The grid on screen with every visible cell's thumbnail decoded.
void warmUp(LibraryViewController& library) {
    library.show();
    spin([&] { return library.windowHandle() && library.windowHandle()->isExposed(); });
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    spin([&] {
        const QRect visible = library.grid()->viewport()->rect();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const QRect rect = library.grid()->visualRect(index);
            if (rect.intersects(visible) && !model->isHeader(row) &&
                model->data(index, Qt::DecorationRole).value<QImage>().isNull())
                return false;
            if (rect.top() > visible.bottom())
                break;
        }
        return true;
    });
}

void BM_GridFirstPaintWarm(benchmark::State& state) {
    LibraryViewController& library = loadedLibrary();
    warmUp(library);
    for (auto _ : state)
        library.grid()->viewport()->repaint();
}

struct PlainGrid {
    QStandardItemModel model;
    QListView view;
    PlainGrid() {
        for (const QImage& image : fixture().thumbnails) {
            auto* item = new QStandardItem(QStringLiteral("shot"));
            item->setData(image, Qt::DecorationRole);
            model.appendRow(item);
        }
        view.setViewMode(QListView::IconMode);
        view.setUniformItemSizes(true);
        view.setIconSize(QSize(LibraryGridModel::kThumbnailSide, LibraryGridModel::kThumbnailSide));
        view.setGridSize(LibraryCellDelegate::cellSize());
        view.setResizeMode(QListView::Adjust);
        view.setModel(&model);
        view.resize(1080, 760);
        view.show();
        // Painting counts only once the window is on screen.
        spin([&] { return view.windowHandle() && view.windowHandle()->isExposed(); });
    }
};

PlainGrid& plainGrid() {
    static PlainGrid* grid = new PlainGrid;
    return *grid;
}

void BM_BaselineListViewFirstPaint(benchmark::State& state) {
    PlainGrid& grid = plainGrid();
    for (auto _ : state)
        grid.view.viewport()->repaint();
}

// Frame times of a scroll through all items, one viewport height per frame.
template <typename View>
void scrollThrough(benchmark::State& state, View& view, const std::function<void()>& beforeFrame) {
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        QScrollBar* bar = view.verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += view.viewport()->height()) {
            beforeFrame();
            QElapsedTimer frame;
            frame.start();
            bar->setValue(value);
            view.viewport()->repaint();
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        bar->setValue(0);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
    state.counters["p95_ms"] =
        frames.empty() ? 0 : frames[size_t(double(frames.size() - 1) * 0.95)];
}

void BM_GridScrollFrames(benchmark::State& state) {
    LibraryViewController& library = loadedLibrary();
    warmUp(library);
    // Decodes that finish between frames land as they would while a person scrolls.
    scrollThrough(state, *library.grid(), [] { QCoreApplication::processEvents(); });
    const auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    state.counters["thumbnail_MB"] = double(model->thumbnailBytes()) / 1048576.0;
    state.counters["cap_MB"] = double(LibraryGridModel::kThumbnailCacheBytes) / 1048576.0;
}

void BM_BaselineListViewScrollFrames(benchmark::State& state) {
    PlainGrid& grid = plainGrid();
    scrollThrough(state, grid.view, [] { QCoreApplication::processEvents(); });
}

void BM_BurstOfNewFilesReloadsOnce(benchmark::State& state) {
    QTemporaryDir dir;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    LibraryViewController library(dir.path());
    library.openLibrary();
    spin([&] { return library.loadCount() >= 1; });
    int reloads = 0;
    int round = 0;
    for (auto _ : state) {
        const int before = library.loadCount();
        QElapsedTimer burst;
        burst.start();
        for (int i = 0; i < 100; ++i)
            image.save(
                QDir(dir.path()).filePath(QStringLiteral("burst %1-%2.png").arg(round).arg(i)));
        state.counters["burst_ms"] = double(burst.elapsed());
        spin([&] { return library.loadCount() > before; });
        // Quiet for longer than the debounce: no second reload follows.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 1200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        reloads = library.loadCount() - before;
        ++round;
    }
    state.counters["reloads"] = reloads;
}

} // namespace

BENCHMARK(BM_LibraryFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineListingAndStatx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilterSearchSortPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFoldedContainsAndDateSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterColumnRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFirstPaintWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineListViewFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BaselineListViewScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BurstOfNewFilesReloadsOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
