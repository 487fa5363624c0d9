/*
 * Checks the colour well's presets, keyboard handling and undo grouping, and the progress window's
 * delay, cancel, threading and theme. The tests steer both classes through static hooks: providers
 * for theme colours, undo manager and parent window, and a clock that moves by hand. Those hooks
 * refer to locals of a test, so a test that installs one sets it back to null before it ends. Much
 * of the work is finished by the event loop, which is why checks often follow drain() or a wait.
 */
#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Colour number i is the grey (i, i, i), so its red channel tells its place in the list, counted
// from 1.
QList<QColor> themeColors(int n) {
    QList<QColor> colors;
    for (int i = 1; i <= n; ++i)
        colors << QColor(i, i, i);
    return colors;
}

// Turns a preset into a short word so that a whole order can be compared as one string. Alpha is
// tested first, so a fully transparent colour reads "clear" whatever its other channels hold. A
// colour that matches none of the fixed ones is taken for a theme colour: (3, 3, 3) gives "t3".
QString describe(const KRKColorWell::PresetEntry& e) {
    if (!e)
        return QStringLiteral("-");
    if (e->alpha() == 0)
        return QStringLiteral("clear");
    if (*e == QColor(Qt::white))
        return QStringLiteral("white");
    if (*e == QColor(Qt::black))
        return QStringLiteral("black");
    if (*e == QColor::fromRgbF(148 / 255.0, 178 / 255.0, 192 / 255.0))
        return QStringLiteral("light");
    if (*e == QColor::fromRgbF(57 / 255.0, 74 / 255.0, 85 / 255.0))
        return QStringLiteral("dark");
    if (*e == QColor::fromRgbF(211 / 255.0, 211 / 255.0, 211 / 255.0))
        return QStringLiteral("grey");
    return QStringLiteral("t%1").arg(e->red());
}

// Handling one event may post another, so a single pass might not be enough.
void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The expected strings hold twelve entries in two halves, one starting with white and light, the
// other with black and dark. Odd theme colours fill the first half and even ones the second. With
// six colours, clear takes the free place after t5; with eight, it takes the last place and t8
// drops out. An empty special list keeps the theme colours out, and an empty theme list gives grey
// where a missing one gives nothing.
TEST(ThemedColorWell, PresetOrder) {
    struct Case {
        std::optional<QList<QColor>> special;
        std::optional<QList<QColor>> theme;
        bool transparent;
        QString order;
    } cases[] = {
        {std::nullopt, themeColors(6), true, "white light t1 t3 t5 clear black dark t2 t4 t6 -"},
        {std::nullopt, themeColors(9), true, "white light t1 t3 t5 t7 black dark t2 t4 t6 clear"},
        {std::nullopt, themeColors(7), true, "white light t1 t3 t5 t7 black dark t2 t4 t6 clear"},
        {std::nullopt, themeColors(8), true, "white light t1 t3 t5 t7 black dark t2 t4 t6 clear"},
        {std::nullopt, themeColors(8), false, "white light t1 t3 t5 t7 black dark t2 t4 t6 t8"},
        {QList<QColor>{}, themeColors(6), false, "white light - - - - black dark - - - -"},
        {QList<QColor>{}, themeColors(6), true, "white light clear - - - black dark - - - -"},
        {std::nullopt, QList<QColor>{}, false, "white light grey - - - black dark - - - -"},
        {std::nullopt, std::nullopt, false, "white light - - - - black dark - - - -"},
    };
    for (const Case& c : cases) {
        ThemedColorWell::setThemeColorsProvider([&c] { return c.theme; });
        ThemedColorWell well;
        well.setSpecialCaseColors(c.special);
        well.setAllowsTransparentOption(c.transparent);
        QStringList order;
        for (const auto& entry : well.overrideColors())
            order << describe(entry);
        EXPECT_EQ(order.join(' '), c.order);
    }
    // The provider refers to the local cases, so it must not stay installed after the test.
    ThemedColorWell::setThemeColorsProvider(nullptr);
}

namespace {

// A well whose shown colour a test can change behind its back, as the kit may.
class TestWell : public ThemedColorWell {
public:
    using ThemedColorWell::setColorDirectly;
};

// The spin box of the picker panel labelled `label` ("&Red:", ...).
QSpinBox* pickerSpinBox(KRKColorPicker* picker, const QString& label) {
    // The field is reached through its label's buddy. The text has to match exactly, ampersand
    // included; without a match, or with a buddy of another type, the answer is null.
    for (QLabel* l : picker->dialog()->findChildren<QLabel*>())
        if (l->text() == label)
            return qobject_cast<QSpinBox*>(l->buddy());
    return nullptr;
}

} // namespace

// One session of the picker, driven by real key events each of which would close an undo
// group of its own, is one undo step on the document where it began.
TEST(ThemedColorWell, AWellThatTakesTheFocusOpensItsPopUpWithSpaceOrReturnAndOtherKeysPass) {
    QWidget window;
    auto* well = new ThemedColorWell(&window);
    well->setFocusPolicy(Qt::StrongFocus);
    window.show();
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(well, key);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << key;
        // The parent shows that the open pop-up belongs to this well and not to some other widget.
        EXPECT_EQ(popup->parentWidget(), well) << key;
        popup->close();
        drain();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << key;
    }
    QTest::keyClick(well, Qt::Key_A);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a letter opens nothing";
    // Space opened the pop-up above, so being disabled is all that can keep it shut here.
    well->setEnabled(false);
    QTest::keyClick(well, Qt::Key_Space);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a disabled well stays shut";
}

TEST(ThemedColorWell, PickerSessionIsOneUndoStepOnTheDocumentWhereItBegan) {
    auto first = std::make_shared<Platform::UndoManager>();
    auto second = std::make_shared<Platform::UndoManager>();
    std::shared_ptr<Platform::UndoManager> current = first;
    // The provider reads `current` at each call, so assigning another manager later acts as a
    // change of document.
    ThemedColorWell::setUndoManagerProvider([&] { return current; });
    TestWell well;
    QList<QColor> shown;
    // Stands in for a document that registers an undo step for every colour it receives.
    QObject::connect(&well, &KRKColorWell::colorChanged, [&](const QColor& c) {
        shown << c;
        current->registerUndo(&well, [] {});
    });

    // Not grouped while the picker is closed.
    well.setColor(QColor(10, 20, 30));
    EXPECT_FALSE(well.beganUndoGroup());
    // Lets the plain change end its own event group, so that `before` already counts it.
    drain();
    const int before = first->undoCount();

    well.openColorPicker();
    KRKColorPicker* picker = KRKColorPicker::sharedColorPicker();
    ASSERT_TRUE(picker && picker->isColorPickerShowing());
    QSpinBox* red = pickerSpinBox(picker, QStringLiteral("&Red:"));
    ASSERT_NE(red, nullptr);
    // The events are processed after each key so that every press ends its turn. Without that, the
    // three changes could share one event group, and the test would pass even if the session did
    // no grouping.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(red, Qt::Key_Up);
        drain();
    }
    EXPECT_EQ(well.color(), QColor(13, 20, 30)) << "each key press reached the well";
    EXPECT_TRUE(well.beganUndoGroup());
    // The kit shows another colour in the well before the picker closes.
    well.setColorDirectly(Qt::black);
    // Another document becomes current before the picker closes.
    current = second;
    // Only the colours sent by the close itself are of interest from here on. The well now shows
    // black, so the expected (13, 20, 30) has to come from the last colour picked and not from
    // what the well shows.
    shown.clear();
    picker->close();
    EXPECT_FALSE(well.beganUndoGroup());
    EXPECT_EQ(first->groupingLevel(), 0);
    drain(); // the re-set colour's own step on the now current document ends with the turn
    EXPECT_EQ(second->groupingLevel(), 0);
    EXPECT_EQ(first->undoCount(), before + 1) << "three key presses, one step";
    // Grouping by event has to be on again after the session, as later changes rely on it.
    EXPECT_TRUE(first->groupsByEvent());
    EXPECT_EQ(shown, QList<QColor>{QColor(13, 20, 30)}) << "the last colour set once more";
    EXPECT_EQ(well.color(), QColor(13, 20, 30));

    // A close while this well has no group changes nothing.
    picker->close();
    // Posted by hand too, so the case is covered whether or not closing a closed picker posts
    // anything.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification));
    EXPECT_EQ(first->groupingLevel(), 0);
    EXPECT_EQ(first->undoCount(), before + 1);
    ThemedColorWell::setUndoManagerProvider(nullptr);
}

// Time passes only through clock.advance(), so the one second delay is tested to the millisecond
// without waiting: nothing shows at 999 ms, and at 1000 ms the window shows for 49.9 but not for
// 50.0.
TEST(ProgressWindow, DelayedShowHonoursThresholdCancelAndRelease) {
    Platform::ManualClock clock;
    ProgressWindow::setClock(&clock);
    struct Case {
        double value;
        bool shown;
    } cases[] = {{49.9, true}, {50.0, false}};
    for (const Case& c : cases) {
        auto progress = ProgressWindow::progressWindowWithMessage(
            QStringLiteral("Generating Objects..."), true);
        progress->updateProgressValue(c.value);
        progress->delayedShowProgressWindow();
        clock.advance(999ms);
        EXPECT_FALSE(progress->window()->isVisible());
        clock.advance(1ms);
        EXPECT_EQ(progress->window()->isVisible(), c.shown) << c.value;
        progress->closeWindow();
        drain();
    }

    // Released before the delay: nothing shows, nothing crashes.
    {
        // The only reference held here ends with the block, while the show is still pending;
        // advancing the clock by two seconds then passes its due time.
        auto progress = ProgressWindow::progressWindowWithMessage(QStringLiteral("Short"), false);
        progress->delayedShowProgressWindow();
    }
    clock.advance(2s);

    // Cancelled: the flag reads true inside the action, and the pending show does nothing.
    auto progress = ProgressWindow::progressWindowWithMessage(QStringLiteral("Long"), true);
    // The window is still hidden, so isVisible() would be false for any child; isVisibleTo() tells
    // whether the button would appear along with the window.
    EXPECT_TRUE(progress->cancelButton()->isVisibleTo(progress->window()));
    bool seenInAction = false;
    progress->setOnCancelAction([&] { seenInAction = progress->wasCancelled(); });
    // The delay is one second and the limit 90. No value was set, so it is the cancel that has to
    // stop the show.
    progress->afterDelayOfShowProgressIfValueLessThan(1, 90);
    progress->cancelPressed();
    EXPECT_TRUE(seenInAction);
    clock.advance(1s);
    drain();
    EXPECT_FALSE(progress->window()->isVisible());
    ProgressWindow::setClock(nullptr);
}

TEST(ProgressWindow, SettersRunInOrderOnTheMainQueueAndTheSheetEndsWithOne) {
    QWidget editorWindow;
    editorWindow.resize(600, 400);
    editorWindow.show();
    ProgressWindow::setParentWindowProvider([&] { return &editorWindow; });

    // A window that was never shown has no sheet to end, so its response stays 0; the shown one
    // further down ends with 1.
    auto never = ProgressWindow::progressWindowWithMessage(QStringLiteral("Importing..."), false);
    EXPECT_FALSE(never->cancelButton()->isVisibleTo(never->window()));
    never->closeWindow();
    drain();
    EXPECT_EQ(never->modalResponse(), 0);

    auto progress = ProgressWindow::showWindowWithMessage(QStringLiteral("Importing..."));
    EXPECT_TRUE(progress->window()->isVisible());
    progress->setIndeterminate(true);
    progress->percentageCompleted(42.0f);
    progress->setMessage(QStringLiteral("Saving"));
    // join() only guarantees that the call was made. The text itself is set on the main queue, so
    // the test has to wait for it.
    std::thread worker([&] { progress->setProgressMessage(QStringLiteral("3 of 7")); });
    worker.join();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return progress->progressField()->text() == QStringLiteral("3 of 7"); }));
    // The worker's text came last, so once it has arrived the earlier setters have run too and
    // need no wait of their own. A maximum of 100 also shows that the bar has left the
    // indeterminate state, for which Qt uses an empty range.
    EXPECT_EQ(progress->progressBar()->maximum(), 100);
    EXPECT_EQ(progress->progressBar()->value(), 42);
    EXPECT_EQ(progress->textField()->text(), QStringLiteral("Saving"));
    progress->closeWindow();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return progress->modalResponse() == 1; }));
    ProgressWindow::setParentWindowProvider(nullptr);
}

TEST(ProgressWindow, WearsTheInterfaceTheme) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // The theme manager is shared by the process, so the starting theme is set explicitly and
    // light is put back at the end.
    theme.setThemeKey(QStringLiteral("Light"));
    auto progress = ProgressWindow::progressWindowWithMessage(QStringLiteral("Working"), false);
    EXPECT_EQ(progress->window()->palette().color(QPalette::Window), theme.mainPanelColor());
    // The window already exists at this point and has to take on the new colours by itself.
    theme.setThemeKey(QStringLiteral("Dark"));
    EXPECT_EQ(progress->window()->palette().color(QPalette::Window), theme.mainPanelColor());
    EXPECT_EQ(progress->window()->palette().color(QPalette::WindowText), theme.textColor());
    theme.setThemeKey(QStringLiteral("Light"));
    progress->closeWindow();
}

// Escape must not hide a sheet whose job goes on: it cancels where Cancel is offered and does
// nothing where it is not; the job's own close still ends the sheet.
TEST(ProgressWindow, EscapeCancelsWhereCancelIsOfferedAndOtherwiseLeavesTheSheet) {
    QWidget editorWindow;
    editorWindow.resize(600, 400);
    editorWindow.show();
    ProgressWindow::setParentWindowProvider([&] { return &editorWindow; });
    for (const bool allowCancel : {true, false}) {
        auto progress =
            ProgressWindow::showWindowWithMessage(QStringLiteral("Creating GIF"), allowCancel);
        int cancels = 0;
        progress->setOnCancelAction([&] { ++cancels; });
        ASSERT_TRUE(progress->window()->isVisible());
        // With Cancel offered, Escape sets the flag, runs the action once and hides the window;
        // without it the flag stays false, the action does not run and the window stays.
        QTest::keyClick(progress->window(), Qt::Key_Escape);
        drain();
        EXPECT_EQ(progress->wasCancelled(), allowCancel) << allowCancel;
        EXPECT_EQ(cancels, allowCancel ? 1 : 0) << allowCancel;
        EXPECT_EQ(progress->window()->isVisible(), !allowCancel) << allowCancel;
        // The job closes its window in both cases, also after a cancel has hidden it. Waiting here
        // keeps one round's sheet out of the next.
        progress->closeWindow();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !progress->window()->isVisible(); }));
    }

    // Shown without a parent window, the job's close still closes it.
    ProgressWindow::setParentWindowProvider(nullptr);
    auto alone = ProgressWindow::showWindowWithMessage(QStringLiteral("Importing..."), false);
    QTest::keyClick(alone->window(), Qt::Key_Escape);
    drain();
    EXPECT_TRUE(alone->window()->isVisible());
    alone->closeWindow();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alone->window()->isVisible(); }));
}
