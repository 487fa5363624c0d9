// Translation of a library of 100 projects with 20 texts each: the extract beside opening the
// same projects, the import beside copying, opening and saving each project once. The longest
// time one project of the import holds the main thread is reported as "max_project_ms"; the
// import as the editor runs it, one project per turn of the event loop, reports the longest
// gap between two turns of a timer that fires on every turn ("max_hold_ms").

#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Translation/ExtractParams.h"
#include "QuorbitEditor/Translation/TranslationExtract.h"
#include "QuorbitEditor/Translation/TranslationImport.h"
#include "bench/BenchApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Writes a library of projects to a temporary folder once, then times extraction, import and their
// baselines over those same files. The imports are fed by translatedData, which runs an extraction
// in memory and fills in a made-up French text for each unit. Since all benchmarks share one
// library, those that create French copies delete them with timing paused, so each pass starts
// from the original projects. The import benchmarks also clear the shared issue list before a
// timed import and end it afterwards.
constexpr int kProjects = 100;
constexpr int kTextsPerProject = 20;
const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);

struct Library {
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it. The projects get a subfolder of
    // their own, which keeps Strings.xliff out of the folder handed to the import.
    QString folder = dir.filePath(QStringLiteral("Library"));
    QStringList projects;
    Library() {
        ensureOffscreenGuiApplication();
        // Fixes the default locale, so that a run does not depend on the machine's language
        // settings.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        QDir().mkpath(folder);
        for (int p = 0; p < kProjects; ++p) {
            ImageDocument document;
            document.setCanvasSize({1280, 800});
            for (int t = 0; t < kTextsPerProject; ++t) {
                auto object = std::make_shared<TextGraphic>();
                // Four columns 300 apart and rows 140 apart, so the 260 x 40 boxes never overlap.
                // The last text, t = 19, lands in column 3, row 4, at (920, 580), and ends at
                // (1180, 620), inside the canvas.
                object->updatePointsForRect({20.0 + (t % 4) * 300, 20.0 + (t / 4) * 140, 260, 40});
                // Unique across the whole library, for example p3-t7, as is the text set below.
                object->setGuid(QStringLiteral("p%1-t%2").arg(p).arg(t));
                object->setCurrentText(Platform::AttributedString(
                    QStringLiteral("Text %1 of project %2").arg(t).arg(p),
                    object->currentTextAttributesFromGraphicProperties()));
                document.addObject(object);
            }
            const QString path =
                QDir(folder).filePath(QStringLiteral("Capture %1.vistproj").arg(p));
            Platform::Error error;
            document.writeToURL(path, kProject, &error);
            projects.append(path);
        }
    }
    // The pattern has to match the names given to copies for the language code fr, so a change of
    // target language must be made here too. Originals such as "Capture 7.vistproj" do not match
    // and stay.
    void removeCopies() const {
        for (const QString& name :
             QDir(folder).entryList({QStringLiteral("*_French.vistproj")}, QDir::Files))
            QFile::remove(QDir(folder).filePath(name));
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so writing the
// projects is not measured.
Library& library() {
    static Library instance;
    return instance;
}

// The extraction leaves its units in params.translationData; they are taken from there directly,
// without going through writeParamsToDisk and a file.
KRKLocalizationData translatedData() {
    ExtractParams params = ExtractParams::extractParamsWithSourceURLs(
        library().projects, QStringLiteral("xliff"),
        library().dir.filePath(QStringLiteral("Strings.xliff")));
    TranslationExtract::performExtractionWithParams(params);
    KRKLocalizationData data = params.translationData;
    data.setProjectName(QStringLiteral("Strings"));
    // Bound by reference, so the changes land in data itself: "Text 7 of project 3" gets the
    // target "Texte Text 7 of project 3".
    for (auto& unit : data.items()) {
        unit.destinationText = QStringLiteral("Texte ") + unit.sourceText;
        unit.targetLanguage = QStringLiteral("fr");
    }
    return data;
}

void BM_OpenProjectsBaseline(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        for (const QString& path : lib.projects) {
            // A new document for each file, so nothing loaded for one project carries over to the
            // next.
            ImageDocument document;
            Platform::Error error;
            benchmark::DoNotOptimize(document.initWithContentsOfURL(path, kProject, &error));
        }
    }
}
// A fixed count makes the library run the function once with three passes, instead of repeating it
// to find a count.
BENCHMARK(BM_OpenProjectsBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Extract(benchmark::State& state) {
    const Library& lib = library();
    const QString destination = lib.dir.filePath(QStringLiteral("Strings.xliff"));
    qsizetype units = 0;
    for (auto _ : state) {
        ExtractParams params = ExtractParams::extractParamsWithSourceURLs(
            lib.projects, QStringLiteral("xliff"), destination);
        TranslationExtract::performExtractionWithParams(params);
        Platform::Error error;
        benchmark::DoNotOptimize(TranslationExtract::writeParamsToDisk(params, &error));
        // Overwritten on each pass, so the counter shows the last one; it is 2000 when each of the
        // 100 x 20 texts yields one unit.
        units = params.translationData.items().size();
    }
    state.counters["units"] = double(units);
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyOpenSaveBaseline(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        for (const QString& path : lib.projects) {
            // Asks the import's own naming function for the path, so removeCopies finds these
            // files as well.
            const QString copy = TranslationImport::copyPathForSource(path, QStringLiteral("fr"));
            Platform::Error error;
            Platform::FileSystem::copyFile(path, copy, &error);
            ImageDocument document;
            document.initWithContentsOfURL(copy, kProject, &error);
            benchmark::DoNotOptimize(document.writeToURL(copy, kProject, &error));
        }
        // Deleting is not part of the work compared, but it has to happen before the next pass,
        // which copies to the same paths.
        state.PauseTiming();
        lib.removeCopies();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyOpenSaveBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State& state) {
    const Library& lib = library();
    // Prepared ahead of the loop, so the extraction behind it is not counted as import time.
    const KRKLocalizationData data = translatedData();
    double longest = 0;
    for (auto _ : state) {
        KRKIssueList::currentIssueList().clear();
        const auto result = TranslationImport::processData(data, std::nullopt, {lib.folder});
        benchmark::DoNotOptimize(result.copies.size());
        state.PauseTiming();
        KRKIssueList::endIssueList();
        // The import timed below writes a copy of the first project again, so the copy from the
        // full import has to be gone first.
        lib.removeCopies();
        // One project's share of the main thread: a copy, open, change and save alone.
        KRKLocalizationData one;
        one.setProjectName(data.projectName());
        // Keeps the units of the first project only. The benchmark's clock is paused here, so this
        // import needs a timer of its own, and the counter reports the slowest of the passes.
        for (const auto& unit : data.items())
            if (unit.fileURL == lib.projects.first())
                one.addDataInfoWithNoValidation(unit);
        QElapsedTimer timer;
        timer.start();
        TranslationImport::processData(one, std::nullopt, {lib.folder});
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        KRKIssueList::endIssueList();
        lib.removeCopies();
        state.ResumeTiming();
    }
    state.counters["max_project_ms"] = longest;
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportInTurns(benchmark::State& state) {
    const Library& lib = library();
    const KRKLocalizationData data = translatedData();
    double longest = 0;
    std::vector<double> gaps;
    for (auto _ : state) {
        KRKIssueList::currentIssueList().clear();
        QObject context;
        bool finished = false;
        QElapsedTimer sinceLastTurn;
        QTimer probe;
        // An interval of 0 makes the timer due on every turn of the loop, so the time between two
        // timeouts is how long the work in between held the thread.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double gap = double(sinceLastTurn.nsecsElapsed()) / 1e6;
            longest = std::max(longest, gap);
            gaps.push_back(gap);
            sinceLastTurn.restart();
        });
        // Started before the probe, because the first timeout already reads it; the first gap thus
        // includes the call that sets the import going.
        sinceLastTurn.start();
        probe.start();
        TranslationImport::processDataInTurns(data, std::nullopt, {lib.folder}, &context,
                                              [&](const TranslationImport::Result& result) {
                                                  benchmark::DoNotOptimize(result.copies.size());
                                                  finished = true;
                                              });
        // The callbacks hold references to this pass's locals, so the pass must not end before the
        // completion has set finished.
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        probe.stop();
        state.PauseTiming();
        KRKIssueList::endIssueList();
        lib.removeCopies();
        state.ResumeTiming();
    }
    state.counters["max_hold_ms"] = longest;
    // The run's typical and nearly-worst turn: one slow turn on a loaded machine shows apart
    // from turns that are slow throughout.
    std::sort(gaps.begin(), gaps.end());
    // Holds the gaps of all passes together. With 300 gaps the median is element 150 and the 99th
    // percentile element 297; an empty list has no element to read, so both counters are then left
    // out.
    if (!gaps.empty()) {
        state.counters["median_hold_ms"] = gaps[gaps.size() / 2];
        state.counters["p99_hold_ms"] = gaps[gaps.size() * 99 / 100];
    }
}
BENCHMARK(BM_ImportInTurns)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
