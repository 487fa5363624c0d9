// Text recognition through the facade, measured beside the `tesseract` command on the same
// image with the same languages in the same run:
//   build/bench/OcrBench
// Targets: a 600 × 103 terminal capture (light monospace text on a dark ground, 13-pixel
// lines) read through Grab Text's path with no more character errors than the command and in
// no more than its time; a dense 1920 × 1080 page on the warm pool, first text within 1.5 s, all
// within 3.5 s and 0.3 × the command, peak 650 MB; a 1280 × 12000 page within 20 s and 0.05 × the
// command, first text within 2 s, peak 700 MB. Peak memory of the facade is the process's
// high-water mark, reset before each run; of the command, its own.
#include "BenchApplication.h"
#include "BenchMemory.h"

#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/tests/TerminalCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

const char* const kWords[] = {
    "capture", "window",  "region",  "scrolling", "annotation", "callout",
    "arrow",   "shape",   "library", "search",    "text",       "recognition",
    "editor",  "preset",  "export",  "image",     "Bildschirm", "Aufnahme",
    "Fenster", "Bereich", "texte",   "fenêtre",   "région",     "capture",
    "the",     "and",     "of",      "to",        "with",       "for",
    "is",      "on",      "2019",    "1280",      "42",         "v3.5",
};

// Lines of words in an unvarying order, black on white, filling the page.
QImage renderPage(int width, int height, int pixelSize) {
    ensureOffscreenGuiApplication();
    loadBenchFont();
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    std::minstd_rand words(2019);
    const int lineHeight = metrics.lineSpacing() + 3;
    for (int y = 20 + metrics.ascent(); y < height - 20; y += lineHeight) {
        QString line;
        for (;;) {
            const QString word = QString::fromUtf8(kWords[words() % std::size(kWords)]);
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(longer) > width - 40)
                break;
            line = longer;
        }
        painter.drawText(20, y, line);
    }
    return page;
}

// A small terminal window's capture: 13-pixel monospace lines, light on a dark ground.
QImage renderTerminal() {
    ensureOffscreenGuiApplication();
    return TerminalCapture::render(QColor(0xee, 0xee, 0xec), QColor(0x30, 0x0a, 0x24));
}

struct Pages {
    QTemporaryDir folder;
    QImage dense, tall, terminal;
    QString densePath, tallPath, terminalPath;
};

Pages& pages() {
    static Pages* made = [] {
        auto* p = new Pages;
        // OCR_BENCH_KEEP_PAGES=1 keeps the pages for a look or a run of the command by hand.
        if (qEnvironmentVariableIsSet("OCR_BENCH_KEEP_PAGES")) {
            p->folder.setAutoRemove(false);
            std::fprintf(stderr, "pages in %s\n", qPrintable(p->folder.path()));
        }
        p->dense = renderPage(1920, 1080, 15);
        p->tall = renderPage(1280, 12000, 15);
        p->densePath = p->folder.filePath(QStringLiteral("dense.png"));
        p->tallPath = p->folder.filePath(QStringLiteral("tall.png"));
        p->terminal = renderTerminal();
        p->terminalPath = p->folder.filePath(QStringLiteral("terminal.png"));
        p->terminal.save(p->terminalPath);
        p->dense.save(p->densePath);
        p->tall.save(p->tallPath);
        return p;
    }();
    return *made;
}

double peakMemoryMB() {
    return double(statusBytes("VmHWM")) / (1024.0 * 1024.0);
}

int wordCount(const QString& text) {
    // The facade joins a paragraph's lines with U+2028, which \s alone does not match.
    return static_cast<int>(
        text.split(QRegularExpression(QStringLiteral("[\\s\\x{2028}]+")), Qt::SkipEmptyParts)
            .size());
}

// Characters to insert, delete or change to turn the text read into the terminal's lines,
// spaces and line breaks counted as one space, per 100 characters of the lines.
double characterErrorPercent(const QString& text) {
    const QString expected = TerminalCapture::lines().join(QLatin1Char(' '));
    const QString read =
        text.split(QRegularExpression(QStringLiteral("[\\s\\x{2028}]+")), Qt::SkipEmptyParts)
            .join(QLatin1Char(' '));
    return 100.0 * TerminalCapture::editDistance(expected, read) / double(expected.size());
}

void recogniseThroughFacade(benchmark::State& state, const QImage& image) {
    OCREngine::initializeSDK(); // the first start loads the languages; not part of a page
    resetPeak();
    int words = 0;
    for (auto _ : state) {
        const auto text = OCREngine::processImage(image);
        if (!text) {
            state.SkipWithError("recognition failed");
            return;
        }
        words = wordCount(text->string());
    }
    state.counters["words"] = words;
    state.counters["peak_MB"] = peakMemoryMB();
}

// The same page on one engine: the pool's gain is measured against it.
void recogniseOnOneEngine(benchmark::State& state, const QImage& image) {
    OCREngine::initializeSDK();
    resetPeak();
    int words = 0;
    for (auto _ : state) {
        const auto text = OCREngine::processImageOnOneEngine(image);
        if (!text) {
            state.SkipWithError("recognition failed");
            return;
        }
        words = wordCount(text->string());
    }
    state.counters["words"] = words;
    state.counters["peak_MB"] = peakMemoryMB();
}

// As Grab Text reads: in pieces, the first text shown when it arrives. `warm` recognises
// once before, so the pool's engines are loaded; otherwise the engines load during the run
// (the first grab after launch: the bench is to run this case first, alone, for that).
void recogniseProgressively(benchmark::State& state, const QImage& image) {
    OCREngine::initializeSDK();
    OCREngine::processImage(image.copy(0, 0, image.width(), std::min(image.height(), 400)));
    resetPeak();
    int words = 0;
    double firstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> first{-1};
        const auto text =
            OCREngine::processImageProgressively(image, {}, [&](const Platform::AttributedString&) {
                qint64 none = -1;
                first.compare_exchange_strong(none, clock.elapsed());
            });
        if (!text) {
            state.SkipWithError("recognition failed");
            return;
        }
        words = wordCount(text->string());
        firstMs = double(first.load());
        if (&image == &pages().terminal)
            state.counters["char_error_pct"] = characterErrorPercent(text->string());
    }
    state.counters["first_text_ms"] = firstMs;
    state.counters["words"] = words;
    state.counters["peak_MB"] = peakMemoryMB();
}

// The first grab after launch: the engines are loaded while the page is read (the engine is
// stopped first, as at quit, so nothing is loaded).
void BM_FirstGrabDense1080p(benchmark::State& state) {
    const QImage& image = pages().dense;
    double firstMs = 0;
    int words = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OCREngine::releaseSDK();
        resetPeak();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> first{-1};
        const auto text =
            OCREngine::processImageProgressively(image, {}, [&](const Platform::AttributedString&) {
                qint64 none = -1;
                first.compare_exchange_strong(none, clock.elapsed());
            });
        if (!text) {
            state.SkipWithError("recognition failed");
            return;
        }
        words = wordCount(text->string());
        firstMs = double(first.load());
    }
    state.counters["first_text_ms"] = firstMs;
    state.counters["words"] = words;
    state.counters["peak_MB"] = peakMemoryMB();
}

// Memory before a grab, at its peak, and 125 s after it, once the idle pool let all engines
// but one go: the last within 100 MB of the first.
void BM_PoolReleaseAfterIdle(benchmark::State& state) {
    OCREngine::initializeSDK();
    OCREngine::processImage(pages().dense.copy(0, 0, 1920, 200)); // one engine, loaded
    double before = 0, after = 0;
    for (auto _ : state) {
        before = double(statusBytes("VmRSS")) / (1024.0 * 1024.0);
        resetPeak();
        OCREngine::processImageProgressively(pages().dense, {},
                                             [](const Platform::AttributedString&) {});
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(125));
        after = double(statusBytes("VmRSS")) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["peak_MB"] = peakMemoryMB();
    state.counters["rss_after_idle_MB"] = after;
}

// The command on the same file and languages; its own peak memory from wait4.
void recogniseWithCommand(benchmark::State& state, const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    const QByteArray outputBase = (path + QStringLiteral(".out")).toLocal8Bit();
    const QByteArray peakFile = (path + QStringLiteral(".peak")).toLocal8Bit();
    double peak = 0;
    for (auto _ : state) {
        // Through time(1): a spawned child inherits this process's high-water mark across
        // exec, while time's own child starts small, so its figure is the command's alone.
        const char* argv[] = {"/usr/bin/time",
                              "-f",
                              "%M",
                              "-o",
                              peakFile.constData(),
                              "tesseract",
                              file.constData(),
                              outputBase.constData(),
                              "-l",
                              "eng+deu+fra",
                              "--oem",
                              "1",
                              "--psm",
                              "3",
                              "quiet",
                              nullptr};
        pid_t child = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&child, "/usr/bin/time", &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            state.SkipWithError("tesseract could not be started");
            return;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(child, &status, 0);
        QFile measured(QString::fromLocal8Bit(peakFile));
        if (measured.open(QIODevice::ReadOnly))
            peak = std::max(peak, measured.readAll().trimmed().toDouble() / 1024.0);
    }
    QFile written(QString::fromLocal8Bit(outputBase) + QStringLiteral(".txt"));
    if (written.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(written.readAll());
        state.counters["words"] = wordCount(text);
        if (path == pages().terminalPath)
            state.counters["char_error_pct"] = characterErrorPercent(text);
    }
    state.counters["peak_MB"] = peak;
}

void BM_FacadeDense1080p(benchmark::State& state) {
    recogniseThroughFacade(state, pages().dense);
}
void BM_ProgressiveDense1080p(benchmark::State& state) {
    recogniseProgressively(state, pages().dense);
}
void BM_OneEngineDense1080p(benchmark::State& state) {
    recogniseOnOneEngine(state, pages().dense);
}
void BM_ProgressiveTall12000(benchmark::State& state) {
    recogniseProgressively(state, pages().tall);
}
void BM_ProgressiveTerminal600x103(benchmark::State& state) {
    recogniseProgressively(state, pages().terminal);
}
void BM_CommandTerminal600x103(benchmark::State& state) {
    recogniseWithCommand(state, pages().terminalPath);
}
void BM_CommandDense1080p(benchmark::State& state) {
    recogniseWithCommand(state, pages().densePath);
}
void BM_CommandTall12000(benchmark::State& state) {
    recogniseWithCommand(state, pages().tallPath);
}

} // namespace

BENCHMARK(BM_PoolReleaseAfterIdle)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstGrabDense1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_ProgressiveTerminal600x103)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_CommandTerminal600x103)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProgressiveDense1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_OneEngineDense1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_FacadeDense1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CommandDense1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ProgressiveTall12000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
// The command reads the tall page whole, which takes minutes; once is enough.
BENCHMARK(BM_CommandTall12000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
