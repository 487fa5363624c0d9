// The onboarding as a person meets it, each figure beside a baseline of the same run:
//   - the notifications button's click to the onboarding pop-over painted, beside a plain
//     KRKPopover of the same size holding an empty view. Goal: ≤ 150 ms and ≤ 2 × the baseline;
//   - a checklist row's tutorial from the call to its page painted, in a new tutorial window
//     and in the one window showing another page again, beside QTextBrowser::setSource of the
//     same page alone. Goal: ≤ 200 ms and ≤ 1.5 × the baseline. That baseline neither shows
//     nor paints, so beside it each case also has a bare QTextBrowser window shown with the
//     same page until painted, new and again: the measure of the tutorial's own work;
//   - the hint orb pulsing over the editor window for 10 s: the process's CPU time beyond that
//     of the same idle editor window over the 10 s just before. Goal: ≤ 2 % of one core.
// Run under the test display (offscreen without one, where painting costs less):
//   scripts/test-env --wm -- build/bench/OnboardingBench
#include "BenchDocuments.h"
#include "BenchWidgetApplication.h"

#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Onboarding/AnimatedTutorialLauncher.h"
#include "QuorbitEditor/Onboarding/TutorialViewerController.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace {

void ensureApplication() {
    if (ensureWidgetApplication("OnboardingBench")) {
        QuorbitDocument::registerAll();
        QuorbitEditorCanvas::registerAll();
    }
}

// Whether a widget the predicate picks was painted within five seconds of the start; the
// event loop runs meanwhile, as it would for the person.
bool waitForPaint(const std::function<void()>& start, std::function<bool(QWidget*)> picks) {
    struct Watch : QObject {
        std::function<bool(QWidget*)> picks;
        QEventLoop loop;
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
                picks(static_cast<QWidget*>(watched))) {
                painted = true;
                loop.quit();
            }
            return false;
        }
    } watch;
    watch.picks = std::move(picks);
    qApp->installEventFilter(&watch);
    start();
    if (!watch.painted) {
        QTimer::singleShot(5000, &watch.loop, &QEventLoop::quit);
        watch.loop.exec();
    }
    qApp->removeEventFilter(&watch);
    return watch.painted;
}

void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

bool inside(const QWidget* content, const QWidget* widget) {
    return content && (widget == content || content->isAncestorOf(widget));
}

// The orb is shown only when asked for.
void markOnboardingSeen(bool seen) {
    Platform::UserDefaults::standardUserDefaults().setDouble(
        seen ? double(float(OnboardingConstants::currentVersion)) : 0.0,
        QString::fromLatin1(OnboardingConstants::lastViewedVersionPref));
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        true, QString::fromLatin1(keySharedPref_AutoShowOnboarding));
}

// A menu bar window with the title bar's accessory at its right end, as the editor has it.
struct TitleBarWindow {
    // The application before the window.
    bool applicationMade = (ensureApplication(), true);
    QMainWindow window;
    TitleBarAccessoryViewController* accessory = nullptr;

    TitleBarWindow() {
        markOnboardingSeen(true);
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.resize(1000, 700);
        accessory = new TitleBarAccessoryViewController({[] { return nullptr; }, {}});
        accessory->installTitlebarAccessoryViewControllerIntoWindow(window);
        window.show();
        waitForPaint([] {}, [this](QWidget* widget) { return inside(accessory, widget); });
    }

    // Opens the pop-over with a click on the bell; false when its panel never painted.
    bool openPanel() {
        return waitForPaint([this] { accessory->inProductNotificationButton()->click(); },
                            [this](QWidget* widget) {
                                KRKPopover* popover = accessory->inProductMessagingPopover();
                                return popover && inside(popover->contentViewController(), widget);
                            });
    }
    void closePanel() {
        if (KRKPopover* popover = accessory->inProductMessagingPopover())
            popover->close();
        settle();
    }
};

void BM_NotificationsClickToPaintedOnboardingPanel(benchmark::State& state) {
    TitleBarWindow shown;
    for (auto _ : state) {
        if (!shown.openPanel()) {
            state.SkipWithError("the onboarding panel never painted");
            break;
        }
        state.PauseTiming();
        shown.closePanel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NotificationsClickToPaintedOnboardingPanel)->Unit(benchmark::kMillisecond);

void BM_NotificationsClickBaselineEmptyPopover(benchmark::State& state) {
    TitleBarWindow shown;
    // The size the onboarding panel takes, measured on a real opening.
    if (!shown.openPanel()) {
        state.SkipWithError("the onboarding panel never painted");
        return;
    }
    const QSize panelSize =
        shown.accessory->inProductMessagingPopover()->contentViewController()->size();
    shown.closePanel();
    QToolButton* bell = shown.accessory->inProductNotificationButton();
    for (auto _ : state) {
        auto* content = new QWidget;
        content->setFixedSize(panelSize);
        KRKPopover* popover = KRKPopover::popoverForViewController(content);
        if (!waitForPaint(
                [&] { popover->showRelativeToRect(bell->rect(), bell, KRKPopover::Edge::MinY); },
                [content](QWidget* widget) { return inside(content, widget); })) {
            state.SkipWithError("the empty pop-over never painted");
            break;
        }
        state.PauseTiming();
        popover->close();
        settle();
        state.ResumeTiming();
    }
    state.counters["width"] = panelSize.width();
    state.counters["height"] = panelSize.height();
}
BENCHMARK(BM_NotificationsClickBaselineEmptyPopover)->Unit(benchmark::kMillisecond);

const char* const kTutorial = "taking_a_capture";

QString onboardingFolder() {
    return Platform::Bundle::main().resourcePath(QStringLiteral("onboarding"));
}

QUrl tutorialPage(const char* tutorial = kTutorial) {
    return QUrl::fromLocalFile(
        onboardingFolder() +
        QStringLiteral("/tutorials/%1/index.html").arg(QLatin1String(tutorial)));
}

// Shows the tutorial in the viewer as a checklist row asks for it; false when its page never
// painted.
bool tutorialShownAndPainted(TutorialViewerController& viewer, const char* tutorial) {
    QWidget* page = viewer.webView()->viewport();
    return waitForPaint(
        [&] {
            viewer.loadHTMLTutorial(QLatin1String(tutorial), QStringLiteral("ONBOARDING_CAPTURE"),
                                    QStringLiteral("userHasCaptured"), true);
        },
        [page](QWidget* widget) { return widget == page; });
}

// As a checklist row opens it for the first time: a new tutorial window.
void BM_TutorialShownAndPainted(benchmark::State& state) {
    ensureApplication();
    if (!QFileInfo(tutorialPage().toLocalFile()).isFile()) {
        state.SkipWithError("no tutorial pages in the build's resources");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = std::make_unique<TutorialViewerController>(onboardingFolder());
        state.ResumeTiming();
        if (!tutorialShownAndPainted(*viewer, kTutorial)) {
            state.SkipWithError("the tutorial never painted");
            break;
        }
        state.PauseTiming();
        viewer.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TutorialShownAndPainted)->Unit(benchmark::kMillisecond);

void BM_TutorialBaselineSetSourceAlone(benchmark::State& state) {
    ensureApplication();
    const QUrl page = tutorialPage();
    if (!QFileInfo(page.toLocalFile()).isFile()) {
        state.SkipWithError("no tutorial pages in the build's resources");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto browser = std::make_unique<QTextBrowser>();
        browser->resize(560, 600);
        state.ResumeTiming();
        browser->setSource(page);
        benchmark::DoNotOptimize(browser->document()->pageCount());
        state.PauseTiming();
        browser.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TutorialBaselineSetSourceAlone)->Unit(benchmark::kMillisecond);

// As the one tutorial window shows one tutorial after another: shown again with another page.
// Two pages with pictures take turns, since a browser does not load its own page again.
const char* const kOtherTutorial = "marking_up_an_image";

void BM_TutorialShownAgainAndPainted(benchmark::State& state) {
    ensureApplication();
    if (!QFileInfo(tutorialPage().toLocalFile()).isFile()) {
        state.SkipWithError("no tutorial pages in the build's resources");
        return;
    }
    TutorialViewerController viewer(onboardingFolder());
    bool other = false;
    for (auto _ : state) {
        other = !other;
        if (!tutorialShownAndPainted(viewer, other ? kOtherTutorial : kTutorial)) {
            state.SkipWithError("the tutorial never painted");
            break;
        }
        state.PauseTiming();
        viewer.window()->close();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TutorialShownAgainAndPainted)->Unit(benchmark::kMillisecond);

void BM_TutorialAgainBaselineSetSourceAlone(benchmark::State& state) {
    ensureApplication();
    const QUrl page = tutorialPage();
    const QUrl otherPage = tutorialPage(kOtherTutorial);
    if (!QFileInfo(page.toLocalFile()).isFile() || !QFileInfo(otherPage.toLocalFile()).isFile()) {
        state.SkipWithError("no tutorial pages in the build's resources");
        return;
    }
    QTextBrowser browser;
    browser.resize(560, 600);
    bool other = false;
    for (auto _ : state) {
        other = !other;
        browser.setSource(other ? otherPage : page);
        benchmark::DoNotOptimize(browser.document()->pageCount());
    }
}
BENCHMARK(BM_TutorialAgainBaselineSetSourceAlone)->Unit(benchmark::kMillisecond);

// The same page in a bare QTextBrowser window of the tutorial's width, from setSource and show
// until its page painted: what showing any page in a new window costs, beside which the
// tutorial's own work is the rest. Window construction is left out, as it is for the tutorial.
bool browserShownAndPainted(QTextBrowser& browser, const QUrl& page) {
    return waitForPaint(
        [&] {
            browser.setSource(page);
            browser.show();
        },
        [&browser](QWidget* widget) { return widget == browser.viewport(); });
}

void BM_TutorialBaselineBrowserWindowShownAndPainted(benchmark::State& state) {
    ensureApplication();
    const QUrl page = tutorialPage();
    if (!QFileInfo(page.toLocalFile()).isFile()) {
        state.SkipWithError("no tutorial pages in the build's resources");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto browser = std::make_unique<QTextBrowser>();
        browser->resize(560, 600);
        state.ResumeTiming();
        if (!browserShownAndPainted(*browser, page)) {
            state.SkipWithError("the browser window never painted");
            break;
        }
        state.PauseTiming();
        browser.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TutorialBaselineBrowserWindowShownAndPainted)->Unit(benchmark::kMillisecond);

// One bare browser window closed and shown again with the other page, as the tutorial's
// window is in BM_TutorialShownAgainAndPainted.
void BM_TutorialAgainBaselineBrowserWindowShownAndPainted(benchmark::State& state) {
    ensureApplication();
    const QUrl page = tutorialPage();
    const QUrl otherPage = tutorialPage(kOtherTutorial);
    if (!QFileInfo(page.toLocalFile()).isFile() || !QFileInfo(otherPage.toLocalFile()).isFile()) {
        state.SkipWithError("no tutorial pages in the build's resources");
        return;
    }
    QTextBrowser browser;
    browser.resize(560, 600);
    bool other = false;
    for (auto _ : state) {
        other = !other;
        if (!browserShownAndPainted(browser, other ? otherPage : page)) {
            state.SkipWithError("the browser window never painted");
            break;
        }
        state.PauseTiming();
        browser.close();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TutorialAgainBaselineBrowserWindowShownAndPainted)->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process's CPU time over `seconds` of the event loop, as a share of one core.
double cpuShareOver(int seconds) {
    const double before = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return (processCpuSeconds() - before) / seconds;
}

struct Editor {
    bool applicationMade = (ensureApplication(), true);
    QTemporaryDir dir;
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;

    Editor() {
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        const QString path = dir.filePath("Bench.vistproj");
        Platform::Error error;
        if (!benchCaptureDocument(0)->writeToURL(path, DocumentFileTypes::kProjectType, &error))
            qFatal("%s", qPrintable(error.message));
        documents.openDocumentWithContentsOfURL(path, true, {});
        window->resize(1280, 800);
        window->show();
        settle();
    }
    ~Editor() {
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
    }
};

void BM_PulsingOrbBeyondIdleEditor(benchmark::State& state) {
    markOnboardingSeen(true);
    Editor editor;
    ToolbarManager& toolbar = editor.window->editorViewController().toolbarManager();
    toolbar.installTitleBarAccessory([] { return nullptr; }, {});
    TitleBarAccessoryViewController* accessory = toolbar.titleBarController();
    // Past the window's first paints and the document's loading.
    cpuShareOver(2);
    for (auto _ : state) {
        const double idle = cpuShareOver(10);
        markOnboardingSeen(false);
        accessory->displayAttentionOrbIfNeeded();
        AnimatedTutorialLauncher* orb = accessory->animatedTutorialButton();
        if (!orb || !orb->isVisible()) {
            state.SkipWithError("no orb: its frames are missing from the build's resources");
            break;
        }
        const double pulsing = cpuShareOver(10);
        state.counters["idle_core_percent"] = idle * 100;
        state.counters["orb_core_percent"] = pulsing * 100;
        state.counters["beyond_idle_core_percent"] = (pulsing - idle) * 100;
        accessory->windowIsClosing();
        markOnboardingSeen(true);
    }
}
BENCHMARK(BM_PulsingOrbBeyondIdleEditor)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
