// Grab Text on a canvas with the scripted engine behind it: what it reads, what it reports,
// its alerts and cancel; the progress window's stages and the results window's rules.
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Libraries/TextRecognition/tests/FakeOcrBackend.h"
#include "Libraries/TextRecognition/tests/OcrTestSupport.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/tests/CanvasTestSupport.h"
#include "QuorbitEditor/EditorCanvas/tests/ToolControllerDouble.h"
#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"
#include "QuorbitEditor/TextRecognition/OCRProgressWindow.h"
#include "QuorbitEditor/TextRecognition/OCRResultsWindow.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <condition_variable>

using namespace OcrKit;
using Platform::AttributedString;

namespace {

// Stacks one block per paragraph, 20 high and 30 apart, so the second paragraph lies between 40
// and 60. The default size of 180 twips is 9 points (20 twips to a point), deliberately below the
// 12 points that the results window is expected to show at least.
RecognisedPage pageOf(const QStringList& paragraphs, int twips = 180) {
    RecognisedPage page;
    int top = 10;
    for (const QString& text : paragraphs) {
        RecognisedBlock block{true, 10, top, 300, top + 20, {}};
        block.paragraphs.append(
            {10, top, 300, top + 20, text, QStringLiteral("DejaVu Sans"), twips});
        page.blocks.append(block);
        top += 30;
    }
    return page;
}

// The limit keeps a grab that never ends from hanging the run. Callers assert or expect the
// result, so a timeout shows up as a failure at the place that waited.
bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

// Puts a canvas on top of a scripted recognition backend and records what the user would meet:
// alert texts, in-app triggers and copy notices. The hooks are process-wide and their lambdas
// capture this fixture, so TearDown has to clear the trigger and notifier hooks before the fixture
// goes away.
class GrabText : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitEditorCanvas::registerAll();
        script = std::make_shared<FakeOcrScript>();
        scope = std::make_unique<FakeBackendScope>(script);
        // A failed start is remembered from one grab to the next, so the engine is forgotten once
        // the fake backend is in place; otherwise an earlier test's engine could answer here.
        forgetEngine();
        tools = std::make_shared<ToolControllerDouble>();
        // The replaced maker covers just the creation of this canvas; the previous one is put back
        // straight after create().
        const auto previousTools = ImageController::setToolControllerMaker(
            [this](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
                // shared_from_this() needs a shared pointer that already owns the canvas, so this
                // maker may run only after the canvas's constructor has finished, not from inside
                // it.
                tools->setImageController(
                    std::static_pointer_cast<ImageController>(canvas.shared_from_this()));
                return tools;
            });
        ImageControllerOCR::install(
            {[this](const Platform::Alert& alert, std::function<void(int)> done) {
                 alerts << alert.informativeText;
                 if (done)
                     done(answer);
             },
             [this] { ++dismissed; }});
        ImageControllerOCR::setTriggerInAppMessage(
            [this](const QString& trigger) { triggers << trigger; });
        OCRResultsWindow::setNotifier([this](const QString& title, const QString& body) {
            notified << title + QStringLiteral(" | ") + body;
        });
        controller = ImageController::create(&view, nullptr, whiteCanvasDocument());
        ImageController::setToolControllerMaker(previousTools);
        DataCollector::sharedDataCollector().clearRecordedEvents();
        // The plain text switch is stored in the user defaults, so a value left by an earlier test
        // would decide the style of the text shown here.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(OCRResultsWindow::kMakePlainTextSettingKey));
        // The results window is one object for the whole process. It is hidden first so that a
        // later visibility check tells about this test's grab and not about a previous one.
        OCRResultsWindow::sharedWindow().window()->hide();
    }
    void TearDown() override {
        ImageController::setOCRCommandsMaker({});
        ImageControllerOCR::setTriggerInAppMessage({});
        OCRResultsWindow::setNotifier({});
        // Teardown runs against the order of SetUp: the canvas goes first, then the engine, and
        // the fake backend's scope last, so the engine is forgotten while the script it was
        // started with is still in place.
        controller.reset();
        forgetEngine();
        scope.reset();
    }
    // The grab ends on the main thread in one step, which may still post work (the progress
    // window's removal, the copy's notice); that work runs here.
    static void drainPostedWork() {
        // Handling one posted event can post another, hence several rounds. Deferred deletes are
        // asked for by type because Qt otherwise leaves them to a running event loop, and a test
        // body runs outside one.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Starts a grab and waits until it has ended.
    void grab(std::optional<Platform::BezierPath> path, bool copy) {
        // The wait works because a grab counts as running as soon as this call returns; if it were
        // marked later, the condition could hold before the grab had begun.
        controller->ocrCommands()->grabTextFromPath(path, copy);
        // A fatal assertion leaves this helper and not the test that called it, so after a timeout
        // the caller's own checks still run and may fail as well.
        ASSERT_TRUE(waitFor([] { return !ImageControllerOCR::isGrabbing(); }));
        drainPostedWork();
    }
    bool grabsUsage(const QString& key) const {
        for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
            if (event.key == key && event.category == QLatin1String("Editor"))
                return true;
        return false;
    }

    std::shared_ptr<FakeOcrScript> script;
    std::unique_ptr<FakeBackendScope> scope;
    std::shared_ptr<ToolControllerDouble> tools;
    // The canvas is handed a plain pointer to this view, so the view is declared before the
    // controller and is destroyed after it.
    RecordingCanvasView view;
    std::shared_ptr<ImageController> controller;
    QStringList alerts, triggers, notified;
    // The second button is the answer that leaves the tool alone; a test that wants the first
    // button's switch to the selection tool sets it itself.
    int answer = Platform::Alert::kSecondButtonReturn;
    int dismissed = 0;
};

} // namespace

TEST_F(GrabText, TheWholeCanvasIsReadShownInTwelvePointTypeEditableAndCopiedWhenAsked) {
    script->page = pageOf({QStringLiteral("Hello there"), QStringLiteral("second line")});
    // The text reaches the window piece by piece before the finished page does, which is what
    // makes the counts of one below meaningful: a window that kept the pieces and then added the
    // page would hold each paragraph twice.
    script->blocksAsPieces = true;
    grab(std::nullopt, true);
    EXPECT_EQ(script->lastImageSize, QSize(400, 300)) << "the whole canvas";
    EXPECT_EQ(triggers, QStringList{QStringLiteral("Editor: Text Grab")});
    EXPECT_TRUE(grabsUsage(QStringLiteral("Grab Text")));
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("onboardingGrabTextPref")));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('|')).toStdString();

    OCRResultsWindow& window = OCRResultsWindow::sharedWindow();
    ASSERT_TRUE(window.window()->isVisible());
    EXPECT_FALSE(window.isReading());
    EXPECT_FALSE(window.textView()->isReadOnly());
    const AttributedString shown = window.textViewContents();
    // The pieces arrived one by one; the window holds the whole text once.
    EXPECT_EQ(shown.string().count(QStringLiteral("Hello there")), 1)
        << shown.string().toStdString();
    EXPECT_EQ(shown.string().count(QStringLiteral("second line")), 1);
    // Counts the runs that carry a font, so that the size check cannot pass merely because the
    // loop skipped every run.
    int styled = 0;
    for (const auto& run : shown.runs()) {
        if (!run.attributes.contains(OCRAttributes::kFont))
            continue; // the leading line
        ++styled;
        EXPECT_GE(run.attributes.value(OCRAttributes::kFont)
                      .value<Platform::FontDescriptor>()
                      .pointSize(),
                  12.0);
    }
    EXPECT_GE(styled, 1);

    EXPECT_EQ(Platform::Pasteboard::general().string().value_or(QString()), shown.string());
    const QByteArray rtf = Platform::Pasteboard::general().rtf().value_or(QByteArray());
    // RTF gives font sizes in half points, so \fs24 is 12 points: the copy carries the enlarged
    // size and not the 9 points that were recognised.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1") && rtf.contains("Hello there") && rtf.contains("\\fs24"));
    EXPECT_EQ(notified,
              QStringList{QStringLiteral("Grab Text | Your text is ready to be pasted.")});
}

// Runs the same grab through a table of outcomes. Text made of spaces and tabs counts as no text,
// and the advice to pick a different area is expected when a selection exists and the selection
// tool (type 0) is active together; with either one missing, the general advice appears.
TEST_F(GrabText, AGrabWithoutTextOrWithAFailureEndsInItsAlert) {
    struct Case {
        const char* name;
        QStringList text;
        HRESULT result;
        bool selection;
        int tool;
        QString alert;
    };
    const QString noGrab =
        QStringLiteral("Please select an area with text and try again or open a different image.");
    const QString noEdit =
        QStringLiteral("Please select a different area with text and try again.");
    const QString failed =
        QStringLiteral("Please try again. If the problem persists, try restarting Vistrel.");
    const Case cases[] = {
        {"white space, selection tool, a selection",
         {QStringLiteral(" \t ")},
         S_OK,
         true,
         0,
         noEdit},
        {"white space, another tool, a selection", {QStringLiteral("  ")}, S_OK, true, 5, noGrab},
        {"white space, selection tool, no selection",
         {QStringLiteral(" ")},
         S_OK,
         false,
         0,
         noGrab},
        {"recognition failed", {QStringLiteral("words")}, E_FAIL, false, 2, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so the alerts are emptied for each one; the
        // comparison below then also proves that exactly one alert came.
        alerts.clear();
        script->page = pageOf(c.text);
        script->recogniseResult = c.result;
        tools->setToolType(c.tool);
        std::optional<Platform::BezierPath> path;
        if (c.selection)
            path = Platform::BezierPath::withRect(QRectF(10, 10, 100, 50));
        grab(path, false);
        EXPECT_EQ(alerts, QStringList{c.alert});
        if (c.selection) {
            // The engine gets just the selected area, one pixel per canvas unit: a rectangle of
            // 100 by 50 arrives as an image of that size.
            EXPECT_EQ(script->lastImageSize, QSize(100, 50));
        }
    }
    // "Make a Selection" switches to the selection tool.
    answer = Platform::Alert::kFirstButtonReturn;
    script->recogniseResult = S_OK;
    script->page = pageOf({QStringLiteral(" ")});
    // Starts from a tool other than the selection tool, so that ending on type 0 can only come
    // from the alert's answer.
    tools->setToolType(5);
    grab(std::nullopt, false);
    EXPECT_EQ(tools->toolType(), 0);
}

// Images that cannot be recognised must end in the general failure alert and leave no trace: no
// results window, no copy, and no running grab that would block the next one.
TEST_F(GrabText, AnEmptyAnOverLimitOrAnUnreadableImageSaysItFailed) {
    const QString failed =
        QStringLiteral("Please try again. If the problem persists, try restarting Vistrel.");
    struct Case {
        const char* name;
        QRectF area;
        const char* refusedCall; // the engine's call that refuses the image, if any
    };
    const Case cases[] = {
        {"an area without pixels", QRectF(10, 10, 0, 40), nullptr},
        {"an area wider than an image may be", QRectF(0, 0, 70000, 20), nullptr},
        {"an image the engine cannot read", QRectF(10, 10, 100, 50),
         "IFRDocument::AddImageFromMemory"},
    };
    // The scripted page holds real text and each grab asks for a copy, so a grab that went on
    // despite the bad image would be noticed by the window and notice checks.
    script->page = pageOf({QStringLiteral("never shown")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        // Faults stay in the script until cleared; without this a refusal set for one case would
        // carry over to the next.
        script->faults.clear();
        if (c.refusedCall)
            script->fail(QString::fromLatin1(c.refusedCall));
        grab(Platform::BezierPath::withRect(c.area), true);
        EXPECT_EQ(alerts, QStringList{failed});
        EXPECT_FALSE(OCRResultsWindow::sharedWindow().window()->isVisible());
        EXPECT_TRUE(notified.isEmpty()) << "nothing was copied";
        EXPECT_TRUE(controller->ocrCommands()->canGrabText()) << "the next grab may start";
    }
}

// Two grabs must give two alerts but a single start, since the engine's failure is remembered. The
// starts are compared with the count taken beforehand, so starts made earlier do not matter.
TEST_F(GrabText, AnEngineThatCannotStartAlertsAtEachGrabWithoutTryingAgain) {
    script->startResult = E_FAIL;
    const int startsBefore = script->starts;
    for (int i = 0; i < 2; ++i)
        grab(std::nullopt, false);
    EXPECT_EQ(alerts.size(), 2);
    // value() gives an empty string for a missing index, so a lost second alert fails this
    // comparison instead of stopping the program on a bad access.
    EXPECT_EQ(alerts.value(1),
              QStringLiteral("Please try again. If the problem persists, try restarting Vistrel."));
    EXPECT_EQ(script->starts, startsBefore + 1);
}

// Holds recognition back with a job that waits on a condition, presses the sheet's button
// meanwhile, then lets the job go. That order proves that the sheet closes without waiting for the
// engine, and that a page arriving afterwards opens no window, raises no alert and copies nothing.
TEST_F(GrabText, CancelClosesTheSheetAtOnceAndDropsTheResultThatStillComes) {
    script->page = pageOf({QStringLiteral("never shown")});
    // The recognition queue is held until the cancel was pressed.
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    OCREngine::recognitionQueue()->async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return go; });
    });
    std::shared_ptr<OCRProgressWindow> progress;
    controller->ocrCommands()->grabTextFromPath(std::nullopt, true);
    ASSERT_TRUE(ImageControllerOCR::isGrabbing());
    EXPECT_FALSE(controller->ocrCommands()->canGrabText()) << "one grab at a time";
    // The sheet is the application's one progress dialog.
    QDialog* sheet = nullptr;
    // The sheet is not reachable through the canvas, so it is looked up among the application's
    // visible top-level dialogs; the wait keeps events running until it has appeared.
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                sheet = dialog;
        return sheet != nullptr;
    }));
    auto* cancel = sheet->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
    // Checked right after the click, with no wait, because the dismissal has to happen within the
    // click itself.
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(waitFor([&] { return !sheet->isVisible(); }));
    {
        // The flag changes under the mutex so that the waiting job cannot test it, find it false
        // and then miss the notification that follows.
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitFor([] { return !ImageControllerOCR::isGrabbing(); }));
    drainPostedWork();
    EXPECT_FALSE(OCRResultsWindow::sharedWindow().window()->isVisible());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(notified.isEmpty());
}

// Each stage reports its own 0 to 100 and fills an equal share of the bar. With three stages, half
// of the last one gives (2 + 0.5) / 3, or 83.333 percent. Stages count from zero, so the last is
// number 2 and a further step must not pass it.
TEST(OCRProgressWindowTest, StagesSpreadTheBar) {
    const auto window = OCRProgressWindow::create(QStringLiteral("Searching for Text"), false);
    EXPECT_EQ(window->numStages(), 1);
    window->setNumStages(3);
    window->progressReport(100);
    window->nextStage();
    window->progressReport(100);
    window->nextStage();
    window->progressReport(50);
    EXPECT_NEAR(window->calcReportedProgress(), 83.333, 0.01);
    window->nextStage(); // stays on the last
    EXPECT_EQ(window->stage(), 2);
}

// Walks the shared window through one sequence in which each step depends on the state left by the
// one before: enlarging small type, switching to plain text, editing there, then editing formatted
// text. The steps cannot be reordered freely.
TEST(OCRResultsWindowTest, FontsPlainTextEditsAndTheLeadingLine) {
    // Another test may already have shown text in this window, so the first result is accepted
    // with or without the leading line, while the second must match exactly.
    OCRResultsWindow& window = OCRResultsWindow::sharedWindow();
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(OCRResultsWindow::kMakePlainTextSettingKey);
    defaults.removeObjectForKey(key);
    AttributedString text;
    text.append(QStringLiteral("small "),
                {{OCRAttributes::kFont, QVariant::fromValue(Platform::FontDescriptor(
                                            QStringLiteral("DejaVu Sans"), 9))}});
    text.append(QStringLiteral("large"),
                {{OCRAttributes::kFont, QVariant::fromValue(Platform::FontDescriptor(
                                            QStringLiteral("DejaVu Sans"), 14))}});
    window.showWithText(text);
    const QString first = window.textView()->toPlainText();
    window.showWithText(text);
    const QString second = window.textView()->toPlainText();
    // The leading empty line comes with the window's first text only.
    EXPECT_TRUE(second == QStringLiteral("small large") && first.endsWith(second) &&
                first.size() <= second.size() + 1)
        << first.toStdString() << " / " << second.toStdString();
    const AttributedString shown = window.textViewContents();
    // The two sizes stay separate runs: 9 points is raised to 12, while 14 is already large enough
    // and stays, so the text is not simply set to one size.
    ASSERT_EQ(shown.runs().size(), 2);
    EXPECT_EQ(shown.runs()[0]
                  .attributes.value(OCRAttributes::kFont)
                  .value<Platform::FontDescriptor>()
                  .pointSize(),
              12.0);
    EXPECT_EQ(shown.runs()[1]
                  .attributes.value(OCRAttributes::kFont)
                  .value<Platform::FontDescriptor>()
                  .pointSize(),
              14.0);

    // Plain text: the characters in one style, the switch remembered.
    window.plainTextButton()->click();
    EXPECT_TRUE(defaults.boolForKey(key));
    EXPECT_EQ(window.textViewContents().runs().size(), 1);
    // An edit of the plain text disables the switch until the next text.
    window.textView()->append(QStringLiteral("typed"));
    EXPECT_FALSE(window.plainTextButton()->isEnabled());
    window.showWithText(text);
    EXPECT_TRUE(window.plainTextButton()->isEnabled());
    EXPECT_TRUE(window.plainTextButton()->isChecked()) << "the switch keeps its last state";

    // Formatted again: an edit there survives switching to plain text and back.
    window.plainTextButton()->click();
    // The typed words must follow "large" for the final check, and the text cursor need not be at
    // the end after the switch.
    window.textView()->moveCursor(QTextCursor::End);
    window.textView()->insertPlainText(QStringLiteral(" edited"));
    window.plainTextButton()->click();
    window.plainTextButton()->click();
    EXPECT_TRUE(window.textView()->toPlainText().endsWith(QStringLiteral("large edited")))
        << window.textView()->toPlainText().toStdString();
    // Removes the stored switch again so that later tests start from the default.
    defaults.removeObjectForKey(key);
}
