// Auto Simplify with a stand-in detection job: blocks become unselected rectangles under the
// other objects in one undo step; cancelled, failed, silent or orphaned runs add nothing and
// give the switch back; the prompts keep their suppression whichever button ends them; the
// panel's switch drives it.
#include "SimplifyTestSupport.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/Visorix/AutoSimplify.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/ToolProperties/SimplifyToolPropertyViewController.h"
#include "TestSupport/TestSupport.h"

#include <cmath>
#include <limits>

namespace {

// A detection job the test finishes by hand (or never).
class StandInProvider : public KRVVSimplificationProvider {
public:
    QList<KRVVSimplification> simplifications() const override {
        return cancelled ? QList<KRVVSimplification>{} : blocks;
    }
    // Sets the flag and does not call finish; the test delivers that itself, which makes room for
    // late, contradictory and absent answers.
    void cancel() override { cancelled = true; }
    QList<KRVVSimplification> blocks;
    bool cancelled = false;
    KRVVision::FinishCallback finish;
    quint64 detail = 0;
};

// Each run gets a new job with a copy of blocks as they stand at its start, and job points to the
// latest one. Sync notifications collect in syncs, but they are queued, so a test must settle
// before it reads them.
class AutoSimplify : public SimplifyCanvas {
protected:
    void SetUp() override {
        SimplifyCanvas::SetUp();
        SimplifyTool::setProviderFactory(
            [this](const Platform::Image&, double, quint64 detail, KRVVision::FinishCallback finish)
                -> std::shared_ptr<KRVVSimplificationProvider> {
                ++starts;
                if (!giveJob)
                    return nullptr;
                job = std::make_shared<StandInProvider>();
                job->blocks = blocks;
                job->detail = detail;
                job->finish = std::move(finish);
                return job;
            });
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(SimplifyTool::kSyncUINotification), nullptr,
            [this](const Platform::Notification& n) { syncs.append(n.userInfo); });
        // Stored suppressions can outlast a test, and one left behind would confirm a prompt
        // without showing it.
        auto& d = Platform::UserDefaults::standardUserDefaults();
        d.removeObjectForKey(QString::fromLatin1(SimplifyTool::kRemovalSuppressionKey));
        d.removeObjectForKey(QString::fromLatin1(SimplifyTool::kRegenerationSuppressionKey));
    }
    void TearDown() override {
        // The observer, the factory and the interval live outside the fixture; the first two
        // capture this, so they are let go before it is destroyed.
        token = {};
        Platform::Alert::setTestScript({});
        SimplifyTool::setWatchdogInterval(std::chrono::seconds(120));
        SimplifyTool::setProviderFactory({});
        SimplifyCanvas::TearDown();
    }
    // The run's finish as the engine delivers it, then the queued sync notification.
    void finish(EFinishState state = EFinishState::Finished) {
        // A failing ASSERT returns from this helper and not from the test that called it.
        ASSERT_TRUE(job && job->finish);
        job->finish(state);
        settle();
    }
    // The predicate is never true, so the wait lasts its full 20 ms, in which the queued
    // notification is delivered.
    void settle() {
        TestSupport::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // The last sync's (enabled, on) pair; on is -1 when absent.
    std::pair<bool, int> lastSync() const {
        // The -2 stands for no sync at all, so that it matches none of the pairs the tests expect.
        if (syncs.isEmpty())
            return {false, -2};
        const QVariantMap& info = syncs.last();
        return {info.value(SimplifyTool::kEnableStateKey).toBool(),
                info.contains(SimplifyTool::kOnOffStateKey)
                    ? int(info.value(SimplifyTool::kOnOffStateKey).toBool())
                    : -1};
    }
    QList<std::shared_ptr<SimplifyGraphic>> placeholders() const {
        QList<std::shared_ptr<SimplifyGraphic>> found;
        for (const auto& o : document->objects())
            if (auto g = std::dynamic_pointer_cast<SimplifyGraphic>(o))
                found.append(g);
        return found;
    }

    // Three valid blocks, one below the other, with palette indexes 0, 1 and 3; a test that wants
    // others must set them before the run starts.
    QList<KRVVSimplification> blocks{
        {QRectF(10, 10, 100, 20), 0}, {QRectF(10, 50, 120, 20), 1}, {QRectF(10, 90, 80, 20), 3}};
    bool giveJob = true;
    int starts = 0;
    std::shared_ptr<StandInProvider> job;
    QList<QVariantMap> syncs;
    Platform::ObserverToken token;
};

} // namespace

TEST_F(AutoSimplify, BlocksBecomeUnselectedRectanglesUnderTheOtherObjectsInOneUndoStep) {
    auto other = std::make_shared<ShapeGraphic>();
    other->updatePointsForRect(QRectF(200, 200, 40, 40));
    canvas->addGraphic(other);
    // Something has to be selected beforehand, or the later check for an empty selection would
    // prove nothing.
    canvas->selectGraphicsInRect(QRectF(190, 190, 60, 60), false);
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    // Drops the steps made by the set-up, so the undo below meets just the run's own.
    undo().removeAllActions();
    document->docData()->setAutoSimplifyDetailLevel(std::nullopt);

    undo().beginUndoGrouping();
    tool->enableAutoSimplify();
    undo().endUndoGrouping();
    settle();
    EXPECT_EQ(lastSync(), (std::pair<bool, int>{false, -1})) << "the switch is held while it runs";
    EXPECT_EQ(job->detail, 8u) << "the default detail level";
    // The step is registered when the job finishes, not when the run starts, so the finish needs a
    // group of its own.
    undo().beginUndoGrouping();
    finish();
    undo().endUndoGrouping();

    const auto objects = document->objects();
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects.last(), other) << "the placeholders lie under what was there";
    const auto made = placeholders();
    ASSERT_EQ(made.size(), 3);
    // Each inserted below the ones before it: the last block lowest.
    EXPECT_EQ(made[0]->boundingBox(), QRectF(10, 90, 80, 20));
    // The first block went in first and was pushed up by the two after it, to index 2.
    EXPECT_EQ(made[2]->boundingBox(), QRectF(10, 10, 100, 20));
    for (const auto& g : made) {
        EXPECT_TRUE(g->isAutoSimplify() && g->finalized());
        EXPECT_EQ(g->simplifyGraphicType(), SimplifyGraphic::Rectangle);
    }
    // The lowest object comes from the third block, whose palette index 3 passes through
    // unchanged.
    EXPECT_EQ(made[0]->colorPaletteGroup(), 3);
    EXPECT_TRUE(canvas->selectedObjects().isEmpty()) << "nothing selected";
    EXPECT_EQ(lastSync(), (std::pair<bool, int>{true, 1}));
    EXPECT_EQ(undo().undoActionName(), "Auto Simplify");
    EXPECT_FALSE(tool->autoSimplifyProgressWindow()) << "the run is over";

    EXPECT_TRUE(document->isDocumentEdited());

    // Each of undo and redo leaves a saved document with a change to save.
    document->updateChangeCount(Platform::Document::ChangeCleared);
    // This runs the addition's step, which removes the objects and registers the opposite step for
    // the redo.
    undo().undo();
    settle();
    EXPECT_TRUE(placeholders().isEmpty());
    EXPECT_EQ(lastSync(), (std::pair<bool, int>{true, 0}));
    EXPECT_TRUE(document->isDocumentEdited()) << "the undone placeholders would not be saved";
    document->updateChangeCount(Platform::Document::ChangeCleared);
    undo().redo();
    settle();
    // Compares pointers: the step kept the removed graphics and puts them back in reverse, so the
    // order matches as well.
    EXPECT_EQ(placeholders(), made) << "the same three back";
    EXPECT_EQ(lastSync(), (std::pair<bool, int>{true, 1}));
    EXPECT_TRUE(document->isDocumentEdited()) << "the redone placeholders would not be saved";
    // Saved again, away from there and back: nothing left to save.
    document->updateChangeCount(Platform::Document::ChangeCleared);
    // Going away from the saved state and back must cancel out, which would fail if adding or
    // removing counted a change besides the undo manager's.
    undo().undo();
    EXPECT_TRUE(document->isDocumentEdited());
    undo().redo();
    EXPECT_FALSE(document->isDocumentEdited()) << "back at the saved state";

    // Switched off and undone: back at the saved state too.
    undo().beginUndoGrouping();
    tool->disableAutoSimplify();
    undo().endUndoGrouping();
    settle();
    EXPECT_TRUE(placeholders().isEmpty());
    EXPECT_TRUE(document->isDocumentEdited());
    undo().undo();
    settle();
    EXPECT_EQ(placeholders().size(), 3);
    EXPECT_FALSE(document->isDocumentEdited())
        << "switching off counted a change no undo takes back";
}

// Each case ends a run in its own way and must leave the same result: no objects, the switch
// enabled and off, and the progress window gone.
TEST_F(AutoSimplify, RunsThatDoNotFinishWellAddNothingAndGiveTheSwitchBack) {
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"Cancel pressed",
         [this] {
             // The press reaches the job through the window's cancel action, so the flag is set
             // before any finish arrives.
             tool->autoSimplifyProgressWindow()->cancelPressed();
             EXPECT_TRUE(job->cancelled);
             finish(EFinishState::Cancelled);
         }},
        {"cancelled, yet reported finished",
         [this] {
             tool->autoSimplifyProgressWindow()->cancelPressed();
             // The window remembers the press, and that outranks the Finished reported here.
             finish(EFinishState::Finished);
         }},
        {"failed", [this] { finish(EFinishState::Failed); }},
        {"another document in front",
         [this] {
             // The current document is now another than the run's, so the result is dropped
             // although the job finished well.
             auto other = ImageController::create(&view, nullptr, whiteCanvasDocument());
             tool->willEditPropertiesUsingImageController(other);
             finish();
             EXPECT_TRUE(other->document()->objects().isEmpty())
                 << "the new document is not touched";
             tool->willEditPropertiesUsingImageController(canvas);
         }},
        {"no job at all", [this] { settle(); }},
        {"no answer until the watchdog",
         [this] {
             // With a 50 ms limit and no finish, the window disappears when the watchdog ends the
             // run; the job's flag shows that it was cancelled on the way.
             EXPECT_TRUE(
                 TestSupport::waitUntil([&] { return !tool->autoSimplifyProgressWindow(); }));
             settle();
             EXPECT_TRUE(job->cancelled);
             // A finish that comes after all is ignored.
             finish();
         }},
    };
    for (const auto& c : cases) {
        giveJob = std::string(c.name) != "no job at all";
        // The limit is read when a run starts, so it is set before the tool is switched on.
        SimplifyTool::setWatchdogInterval(std::string(c.name) == "no answer until the watchdog"
                                              ? std::chrono::milliseconds(50)
                                              : std::chrono::milliseconds(120000));
        // A pair left from the case before would look like a pass, as all cases expect the same
        // one.
        syncs.clear();
        tool->enableAutoSimplify();
        c.end();
        settle();
        EXPECT_TRUE(placeholders().isEmpty()) << c.name;
        EXPECT_EQ(lastSync(), (std::pair<bool, int>{true, 0})) << c.name;
        EXPECT_FALSE(tool->autoSimplifyProgressWindow()) << c.name;
    }
}

TEST_F(AutoSimplify, UnusableBlocksAreDroppedAndUnknownPaletteIndexesStillCover) {
    setPalette({kRed, kGreen, kBlue, kYellow});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In order: no width, not finite, beyond the canvas, an index past the palette, and a block
    // partly off the canvas that still overlaps it.
    blocks = {{QRectF(10, 10, 0, 20), 0},
              {QRectF(nan, 10, 30, 20), 0},
              {QRectF(1000, 1000, 50, 50), 0},
              {QRectF(20, 20, 60, 30), 7},
              {QRectF(-10, -10, 30, 30), 2}};
    tool->enableAutoSimplify();
    finish();
    const auto made = placeholders();
    ASSERT_EQ(made.size(), 2) << "the empty, NaN and off-canvas blocks are dropped";
    // The block with index 7 was inserted before the last one and so lies above it, at position 1.
    const auto seven = made[1];
    // Index 7 goes in as -1 and is reported as 4, the first number after the four palette entries
    // 0 to 3.
    EXPECT_EQ(seven->colorPaletteGroup(), 4);
    ASSERT_TRUE(seven->simplifyShapeColor());
    // Full alpha, so the block hides what is below it even without a palette entry of its own.
    EXPECT_EQ(seven->simplifyShapeColor()->alpha(), 1);
}

TEST_F(AutoSimplify, ThePromptsKeepTheirSuppressionWhicheverButtonEndsThem) {
    QList<QString> shown;
    Platform::Alert::setTestScript([&](const Platform::Alert& alert) {
        shown.append(alert.messageText);
        // The second button is Cancel; true is the ticked suppression box.
        return Platform::Alert::Answer{Platform::Alert::kSecondButtonReturn, true};
    });
    std::optional<bool> answer;
    tool->promptToRemoveAutoSimplifyObjects([&](bool go) { answer = go; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "Cancel";
    EXPECT_EQ(shown,
              QList<QString>{"Do you want to remove the Auto Simplify objects on the canvas?"});
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults().boolForKey(
        SimplifyTool::kRemovalSuppressionKey));
    answer.reset();
    tool->promptToRemoveAutoSimplifyObjects([&](bool go) { answer = go; });
    // No waiting here: with the suppression stored, the callback runs before the call returns.
    EXPECT_EQ(answer, std::optional<bool>(true)) << "suppressed: confirmed at once";
    EXPECT_EQ(shown.size(), 1);

    // Regeneration asks only when an Auto Simplify object was edited.
    answer.reset();
    // The canvas has no Auto Simplify objects yet, so there is nothing to lose and no prompt.
    tool->promptToRegenerate([&](bool go) { answer = go; });
    EXPECT_EQ(answer, std::optional<bool>(true));
    tool->enableAutoSimplify();
    finish();
    // Moving an object by 3 counts as a manual edit, which is what makes the next call ask.
    placeholders().first()->moveBy(QPointF(3, 0));
    answer.reset();
    // This prompt has its own suppression key, so the one stored for removal does not silence it.
    tool->promptToRegenerate([&](bool go) { answer = go; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(shown.last(), "Do you want to reset the Simplify objects in this image?");
}

TEST_F(AutoSimplify, ThePanelsSwitchCoversTheTextAndADeclinedSwitchOffStaysOn) {
    const auto shared = std::dynamic_pointer_cast<ToolController>(canvas->sharedToolController());
    ASSERT_TRUE(shared);
    auto panel = ToolPropertyPanels::propertiesViewController(tool, shared);
    auto* simplifyPanel = dynamic_cast<SimplifyToolPropertyViewController*>(panel.get());
    ASSERT_TRUE(simplifyPanel);
    simplifyPanel->view();
    KRKSwitch* autoSwitch = simplifyPanel->autoSimplifySwitch();
    ASSERT_TRUE(autoSwitch);
    EXPECT_FALSE(autoSwitch->isOn());
    EXPECT_TRUE(tool->accessToDocDataEnabled()) << "the palette is writable while the panel shows";

    autoSwitch->setOn(true);
    // The run starts at once, but the switch is disabled by the queued notification.
    settle();
    EXPECT_FALSE(autoSwitch->isEnabled()) << "held while the run goes";
    finish();
    EXPECT_TRUE(autoSwitch->isEnabled() && autoSwitch->isOn());
    EXPECT_EQ(placeholders().size(), 3);

    // Cancel in the removal prompt: the switch stays on and so do the objects.
    QList<QString> asked;
    // The script captures this by reference, so changing it later changes the button pressed next.
    int answer = Platform::Alert::kSecondButtonReturn;
    Platform::Alert::setTestScript([&](const Platform::Alert& alert) {
        asked.append(alert.messageText);
        return Platform::Alert::Answer{answer, false};
    });
    autoSwitch->setOn(false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !asked.isEmpty(); }));
    settle();
    EXPECT_EQ(asked.last(), "Do you want to remove the Auto Simplify objects on the canvas?");
    EXPECT_TRUE(autoSwitch->isOn());
    EXPECT_EQ(placeholders().size(), 3);
    answer = Platform::Alert::kFirstButtonReturn;
    autoSwitch->setOn(false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return placeholders().isEmpty(); }));
    settle();
    EXPECT_FALSE(autoSwitch->isOn());

    panel.reset();
    EXPECT_FALSE(tool->accessToDocDataEnabled());
    tool->willEditPropertiesUsingImageController(canvas);
}

TEST_F(AutoSimplify, TheDetailLevelInThePanelMakesTheObjectsAgainAtThatLevelAndEachRunCountsOnce) {
    DataCollector::sharedDataCollector().clearRecordedEvents();
    auto panel = std::make_unique<SimplifyToolPropertyViewController>(
        *tool, std::static_pointer_cast<ToolController>(tools().shared_from_this()));
    // Off: the level is kept for the next run and nothing is made.
    panel->setDetailLevel(5);
    EXPECT_EQ(document->docData()->autoSimplifyDetailLevel(), 5);
    EXPECT_EQ(starts, 0);
    panel->autoSimplifySwitch()->click();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->detail, 5u);
    finish();
    ASSERT_EQ(placeholders().size(), 3);
    EXPECT_TRUE(panel->autoSimplifySwitch()->isOn());
    // On: a new level takes the objects away and makes them again at it.
    job->blocks = {{QRectF(20, 20, 60, 20), 2}};
    // The factory copies blocks into each new job, so changing the finished job alone would not
    // reach the next run.
    blocks = job->blocks;
    panel->setDetailLevel(3);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(job->detail, 3u);
    // The second job has not finished yet, so the canvas holds no placeholders between the two
    // runs.
    EXPECT_TRUE(placeholders().isEmpty()) << "the old objects go first";
    finish();
    ASSERT_EQ(placeholders().size(), 1);
    EXPECT_EQ(placeholders().first()->colorPaletteGroup(), 2);
    // Switched on again in the same run of the program: counted once at most.
    tool->enableAutoSimplify();
    finish();
    int toggledOn = 0;
    for (const auto& e : DataCollector::sharedDataCollector().recordedEvents())
        toggledOn += e.key == QLatin1String("Auto Simplify Toggled On") &&
                     e.category == QLatin1String("Editor");
    // Zero passes too: the key is counted once in the whole program, and an earlier test may have
    // used that up.
    EXPECT_LE(toggledOn, 1);
    panel.reset();
    tool->willEditPropertiesUsingImageController(canvas);
}
