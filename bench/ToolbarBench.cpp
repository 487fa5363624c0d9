// A theme change rebuilds the editor window's toolbar: every item is made anew so its pictures
// follow the theme. Reported beside a plain QToolBar of as many QToolButtons with a picture
// each, made and laid out the same way. Offscreen, or on the test display when there is one.
#include "BenchDocuments.h"
#include "BenchWidgetApplication.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Error.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

// Opens a real editor window on one saved project, flips the shared theme key on every pass and
// times the work until the toolbar is laid out again and pending events are handled. Editor does
// the costly set-up before the timed loop and takes it down afterwards. The second benchmark
// spends its loop on a plain toolbar built from nothing, so the two figures can be set side by
// side.
struct Editor {
    QTemporaryDir dir;
    // Declared before the tray and the window because both are constructed from it; members are
    // destroyed in reverse, so it also outlives them.
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;

    Editor() {
        // The benchmark library may enter a benchmark function several times while it settles on
        // an iteration count, so this constructor can run more than once in a process;
        // registration depends on what this call returns.
        if (ensureWidgetApplication("ToolbarBench")) {
            QuorbitDocument::registerAll();
            QuorbitEditorCanvas::registerAll();
        }
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        const QString path = dir.filePath("Bench.vistproj");
        Platform::Error error;
        if (!benchCaptureDocument(0)->writeToURL(path, DocumentFileTypes::kProjectType, &error))
            qFatal("%s", qPrintable(error.message));
        documents.openDocumentWithContentsOfURL(path, true, {});
        window->show();
        QApplication::processEvents();
    }
    ~Editor() {
        // The controller lets go of the window before the window is destroyed, and is itself
        // uninstalled before it goes out of scope, so neither pointer is left dangling.
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
    }
};

void BM_ToolbarRebuildOnThemeChange(benchmark::State& state) {
    Editor editor;
    ToolbarManager& manager = editor.window->editorViewController().toolbarManager();
    bool dark = false;
    for (auto _ : state) {
        // Flipped before use, the keys run Dark, Light, Dark, so no two passes in a row set the
        // same one.
        dark = !dark;
        KRKThemeManager::sharedInstance().setThemeKey(dark ? QStringLiteral("Dark")
                                                           : QStringLiteral("Light"));
        // Forces the pending layout now, so that its cost falls within this pass.
        manager.toolbar()->layout()->activate();
        QApplication::processEvents();
    }
    // The theme manager is shared and outlives the editor; after an odd number of passes, such as
    // 3, it would otherwise stay on Dark.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    state.counters["items"] = manager.toolbar() ? manager.toolbar()->count() : 0;
}
BENCHMARK(BM_ToolbarRebuildOnThemeChange)->Unit(benchmark::kMillisecond);

void BM_PlainToolbarBaseline(benchmark::State& state) {
    ensureWidgetApplication("ToolbarBench");
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    QImage picture(24, 24, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    QToolBar* bar = nullptr;
    for (auto _ : state) {
        // Null on the first pass, which delete accepts. Later passes also pay for destroying the
        // old bar, and the last one is left to its parent window.
        delete bar;
        bar = new QToolBar(&window);
        for (int i = 0; i < 18; ++i) {
            auto* button = new QToolButton;
            button->setIcon(QIcon(QPixmap::fromImage(picture)));
            button->setText(QStringLiteral("Item"));
            bar->addWidget(button);
        }
        window.addToolBar(bar);
        bar->layout()->activate();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlainToolbarBaseline)->Unit(benchmark::kMillisecond);

} // namespace
