// Tool themes, each beside a baseline measured in the same run:
// - switching between two themes of about 300 styles (to the reloaded tool defaults) beside
//   reading the same archive alone (aim: 150 ms at most);
// - saving such a theme (archived on the calling thread, written by the writer) beside writing
//   the same bytes atomically (goal: 2× at most; aim: 20 ms on the calling thread);
// - importing a theme file of that size beside QJsonDocument::fromJson of the same bytes
//   (goal: 5× at most);
// - regenerating 8 colours × 40 template styles (aim: 10 ms).
#include "BenchApplication.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using Platform::Color;

// Builds themes of 320 styles by regenerating 40 templates in 8 colours, then times switching,
// saving, importing and regenerating them. The templates, the temporary folder, the manager and
// the theme file's bytes are function statics, made on first use and shared, so a case and its
// baseline work on matching data. The template theme also carries the registrations of the
// graphics and the archive class, and themeOf320 reaches it each time it regenerates. Saves are
// finished by a writer, so code that needs the file on disk calls waitUntilSaved first.
const Color kTemplateColour = Color::rgb(1, 0, 1);

// 40 template styles in the template colour: arrows and outlined shapes of several widths.
ToolTheme& templateOf40() {
    static std::shared_ptr<ToolTheme> theme = [] {
        ensureOffscreenGuiApplication();
        QuorbitAnnotations::registerAll();
        ToolTheme::registerArchiveClass();
        auto t = std::make_shared<ToolTheme>(QStringLiteral("Template"));
        t->setColors({kTemplateColour});
        QList<GalleryItemRef> items;
        for (int i = 0; i < 40; ++i) {
            std::shared_ptr<ShapeGraphic> object;
            if (i % 2 == 0) {
                auto line = std::make_shared<LineGraphic>();
                // Only even i come here, yet all seven values occur: 0, 2, 4, 6, then 8 gives 1,
                // 10 gives 3 and 12 gives 5.
                line->setSecondHeadStyle(i % 7);
                object = line;
            } else {
                auto shape = std::make_shared<RegularPolygonGraphic>();
                // Only odd i come here, so the style is 1 or 3.
                shape->setStyle(i % 4);
                // With no fill, the stroke is the only colour set on the shape, and it is the
                // template colour.
                shape->setFillColor(std::nullopt);
                object = shape;
            }
            object->setStrokeColor(kTemplateColour);
            // Widths run from 1 to 9 and start again: i = 8 gives 9, i = 9 gives 1.
            object->setStrokeWidth(float(1 + i % 9));
            items.append(GalleryItem::galleryItemWithGraphic(object));
        }
        t->setToolStyles(items);
        return t;
    }();
    return *theme;
}

QList<Color> palette(int count, double shift) {
    QList<Color> colours;
    // The shift moves red only, wrapping at 1. Blue falls by 0.1 per colour, from 1.0 to 0.3 for a
    // count of 8, so the colours of one palette differ whatever the shift; a count above 11 would
    // take blue below zero.
    for (int i = 0; i < count; ++i)
        colours.append(Color::rgb(std::fmod(0.1 * i + shift, 1.0), 0.5, 1.0 - 0.1 * i));
    return colours;
}

// A theme of 320 styles: 8 colours of the 40 templates.
std::shared_ptr<ToolTheme> themeOf320(const QString& name, double shift) {
    auto theme = std::make_shared<ToolTheme>(name);
    // The colours come first because regenerateStyles makes the styles from them.
    theme->setColors(palette(8, shift));
    theme->regenerateStyles(&templateOf40());
    return theme;
}

struct Folder {
    Folder() : path(Platform::Paths::makeTemporaryDirectory(QStringLiteral("themebench"))) {}
    QString path;
};

Folder& folder() {
    static Folder f;
    return f;
}

ToolThemeManager& managerWithTwoThemes() {
    static ToolThemeManager* manager = [] {
        // Never deleted, so the pointer captured by the reload handler stays valid until the
        // process ends.
        auto* m = new ToolThemeManager(folder().path);
        m->saveTheme(*themeOf320(QStringLiteral("One"), 0.0));
        m->saveTheme(*themeOf320(QStringLiteral("Two"), 0.05));
        // switchToTheme below needs the archives, and saveTheme can return before the writer has
        // stored them.
        m->waitUntilSaved();
        m->setReloadHandler([m] {
            // What the tools ask when they take their defaults again.
            for (const char* name : {"LineGraphic", "RegularPolygonGraphic", "CalloutGraphic",
                                     "TextGraphic", "BrushGraphic", "HighlightGraphic",
                                     "StepGraphic", "FillGraphic", "Vistrel.MagnifyGraphic"})
                benchmark::DoNotOptimize(m->firstGraphicForGalleryType(QString::fromLatin1(name)));
        });
        m->switchToTheme(QStringLiteral("One"));
        return m;
    }();
    return *manager;
}

void BM_SwitchBetweenTwoThemesOf320Styles(benchmark::State& state) {
    auto& manager = managerWithTwoThemes();
    bool one = true;
    for (auto _ : state) {
        // Flipped before use, so the first run starts by leaving theme One, which the setup
        // selected, for Two. Successive passes name different themes, so each has a real change to
        // make.
        one = !one;
        manager.switchToTheme(one ? QStringLiteral("One") : QStringLiteral("Two"));
    }
}
BENCHMARK(BM_SwitchBetweenTwoThemesOf320Styles)->Unit(benchmark::kMillisecond);

void BM_Baseline_ReadTheSameArchive(benchmark::State& state) {
    auto& manager = managerWithTwoThemes();
    // The setup has saved this theme and waited for it, so the file exists before the loop reads
    // it.
    const QString path = manager.themeFilePath(QStringLiteral("Two"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToolTheme::unarchiveThemeAtPath(path));
}
BENCHMARK(BM_Baseline_ReadTheSameArchive)->Unit(benchmark::kMillisecond);

void BM_SaveThemeOf320Styles_CallingThread(benchmark::State& state) {
    auto& manager = managerWithTwoThemes();
    // The name differs from One and Two, so the archives used by the switching and reading cases
    // keep their contents.
    const auto theme = themeOf320(QStringLiteral("Saved"), 0.1);
    for (auto _ : state)
        manager.saveTheme(*theme);
    // Outside the timed loop: the pass covers only the caller's share, and the writes still
    // pending are finished before the next benchmark starts.
    manager.waitUntilSaved();
}
BENCHMARK(BM_SaveThemeOf320Styles_CallingThread)->Unit(benchmark::kMillisecond);

void BM_SaveThemeOf320Styles_Written(benchmark::State& state) {
    auto& manager = managerWithTwoThemes();
    const auto theme = themeOf320(QStringLiteral("Saved"), 0.1);
    for (auto _ : state) {
        manager.saveTheme(*theme);
        // Waiting within the pass makes each one include its own write, to compare with the plain
        // atomic write.
        manager.waitUntilSaved();
    }
}
BENCHMARK(BM_SaveThemeOf320Styles_Written)->Unit(benchmark::kMillisecond);

void BM_Baseline_WriteTheSameBytesAtomically(benchmark::State& state) {
    // Archived ahead of the loop from the same name and palette as the saved theme, so the passes
    // time the write alone.
    const QByteArray bytes = themeOf320(QStringLiteral("Saved"), 0.1)->archivedData();
    // Placed in the manager's folder, so both writes go to the same file system.
    const QString path = folder().path + QStringLiteral("/Plain");
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::FileSystem::writeFileAtomically(path, bytes));
}
BENCHMARK(BM_Baseline_WriteTheSameBytesAtomically)->Unit(benchmark::kMillisecond);

QByteArray& themeFileOf320() {
    // Held in memory and used by both the import and the bare JSON parse, so neither reads the
    // disk and their ratio is taken on identical bytes.
    static QByteArray bytes =
        ToolThemeFiles::themeFileData(*themeOf320(QStringLiteral("Imported"), 0.2));
    return bytes;
}

void BM_ImportThemeFileOf320Styles(benchmark::State& state) {
    const QByteArray& bytes = themeFileOf320();
    for (auto _ : state)
        benchmark::DoNotOptimize(ToolThemeFiles::readThemeData(bytes));
}
BENCHMARK(BM_ImportThemeFileOf320Styles)->Unit(benchmark::kMillisecond);

void BM_Baseline_ParseTheSameJson(benchmark::State& state) {
    const QByteArray& bytes = themeFileOf320();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
}
BENCHMARK(BM_Baseline_ParseTheSameJson)->Unit(benchmark::kMillisecond);

void BM_Regenerate8ColoursOf40Templates(benchmark::State& state) {
    // One theme serves all passes, so from the second pass on it already holds the styles of the
    // pass before.
    ToolTheme theme(QStringLiteral("Regenerated"));
    theme.setColors(palette(8, 0.3));
    for (auto _ : state)
        theme.regenerateStyles(&templateOf40());
}
BENCHMARK(BM_Regenerate8ColoursOf40Templates)->Unit(benchmark::kMillisecond);

} // namespace
