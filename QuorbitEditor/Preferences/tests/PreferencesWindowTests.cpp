// The preferences window's rules over panes that record what happens to them.
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"

#include "TestSupport/TestSupport.h"

#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A pane whose view has a fixed size; it notes each step the window takes with it.
class FakePane : public PreferencePane {
public:
    // The log is borrowed: it belongs to the fixture, and all panes write to the same one so that
    // their steps can be compared in order.
    FakePane(QString identifier, QSize size, QStringList* log)
        : m_identifier(std::move(identifier)), m_size(size), m_log(log) {}
    // The pane owns its view. A QMainWindow deletes its central widget, so the window has to give
    // the view back before it is destroyed, or this pointer would dangle.
    ~FakePane() override { delete m_view; }

    // Null stands for a pane that cannot load, and is returned even if a view was made earlier.
    // Otherwise the view is built on first use and the same one is returned from then on, which
    // lets a test compare it with the window's central widget.
    QWidget* paneView() override {
        if (!loadable)
            return nullptr;
        if (!m_view) {
            m_view = new QWidget;
            // The fixed size is what the expected window sizes are worked out from.
            m_view->setFixedSize(m_size);
        }
        return m_view;
    }
    QString paneIdentifier() const override { return m_identifier; }
    QIcon paneIcon() const override { return {}; }
    QString humanReadablePaneName() const override {
        return QStringLiteral("Title ") + m_identifier;
    }
    bool allowsVerticalResizing() const override { return resizable; }
    // Counts first, then runs the hook, so a test can disturb the window in the middle of a
    // refresh.
    void refresh() override {
        ++refreshes;
        if (onRefresh)
            onRefresh();
    }
    void paneWillShow() override { note(QStringLiteral("will")); }
    void paneDidShow() override { note(QStringLiteral("did")); }

    // Reads m_view directly, because paneView() would create the view just by logging. "hidden"
    // covers three cases: no view yet, a view outside any visible window, and a view in a window
    // that is not shown. An entry reads like "will c hidden".
    void note(const QString& step) {
        QWidget* window = m_view ? m_view->window() : nullptr;
        m_log->append(
            step + QLatin1Char(' ') + m_identifier +
            (window && window->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden")));
    }

    bool loadable = true;
    bool resizable = false;
    int refreshes = 0;
    std::function<void()> onRefresh;

private:
    QString m_identifier;
    QSize m_size;
    QStringList* m_log;
    QWidget* m_view = nullptr;
};

class PreferencesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        defaults =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        // The handler captures this fixture, so TearDown has to replace it before the fixture is
        // gone.
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
        // A scripted answer takes the place of the user, so an alert can be raised in a test run.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        // The record is static and may hold alerts from earlier tests, which would upset the count
        // and the index checked later.
        Platform::Alert::clearRecordedAlerts();
        // Both notifications go into the log the panes write to, so one list shows where a switch
        // falls between "will" and "did".
        switches = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(PreferencesWindowController::kTabSwitchNotification), nullptr,
            [this](const Platform::Notification&) { log.append(QStringLiteral("switch")); });
        closes = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(PreferencesWindowController::kBeingClosedNotification), nullptr,
            [this](const Platform::Notification&) { log.append(QStringLiteral("closing")); });
    }
    void TearDown() override {
        // The controller goes first, while the log, the defaults and the handlers it may still
        // reach are in place.
        controller.reset();
        ControlFormatterErrorHandler::setBeepHandler({});
        Platform::Alert::setTestScript({});
    }
    // Panes "a" (400 x 200), "b" (500 x 350), "c" (300 x 120), in that order.
    void makeController(int count = 3) {
        // There are three sizes, so count must not exceed 3. Index 1 gives identifier "b" with 500
        // x 350.
        const QSize sizes[] = {{400, 200}, {500, 350}, {300, 120}};
        QList<PreferencesWindowController::Pane> list;
        for (int i = 0; i < count; ++i) {
            // The fixture keeps the concrete type so tests can set loadable or onRefresh. The
            // controller's list shares the same objects.
            panes.append(std::make_shared<FakePane>(QString(QChar(u'a' + i)), sizes[i], &log));
            list.append(panes.last());
        }
        controller = std::make_unique<PreferencesWindowController>(list, defaults.get());
    }
    // Reads the store rather than the controller, so a test sees what the next opening would find.
    QString lastPane() const {
        return defaults->stringForKey(PreferencesWindowController::lastPaneKey());
    }
    QMainWindow* window() const { return controller->preferencesWindow(); }
    // What the application does to open a given pane.
    void openPane(const QString& identifier) {
        // Created hidden, because loading needs a window and creation itself loads the remembered
        // pane. Showing comes last, so the user never sees that first pane flash by.
        controller->createPreferencesWindowAndDisplay(false);
        controller->loadPrefsPaneWithIdentifier(identifier, true);
        controller->createPreferencesWindowAndDisplay(true);
    }

    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> defaults;
    QList<std::shared_ptr<FakePane>> panes;
    std::unique_ptr<PreferencesWindowController> controller;
    QStringList log;
    int beeps = 0;
    Platform::ObserverToken switches;
    Platform::ObserverToken closes;
};

} // namespace

TEST_F(PreferencesWindow,
       OpeningAPaneWhileClosedLoadsTheRememberedOneHiddenThenShowsTheRequestedOnce) {
    makeController();
    defaults->setObject(QStringLiteral("c"), PreferencesWindowController::lastPaneKey());
    openPane(QStringLiteral("b"));
    // The first three entries come from creating the window with "c", the next three from the
    // request for "b". All say hidden, and the final display adds no entry, so "b" is not loaded
    // twice.
    EXPECT_EQ(log, (QStringList{"will c hidden", "switch", "did c hidden", "will b hidden",
                                "switch", "did b hidden"}));
    ASSERT_TRUE(window());
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(controller->selectedPrefPaneIdentifier(), QStringLiteral("b"));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Title b"));
    EXPECT_EQ(lastPane(), QStringLiteral("b"));
    EXPECT_EQ(window()->centralWidget(), panes[1]->paneView());

    // Closed and opened again: the pane in use when it closed.
    log.clear();
    window()->close();
    // Closing discards the window rather than hiding it, so the next opening has to rely on the
    // stored pane.
    EXPECT_FALSE(window());
    EXPECT_EQ(log, QStringList{"closing"});
    controller->showPreferencesWindow();
    EXPECT_EQ(controller->selectedPrefPaneIdentifier(), QStringLiteral("b"));
    // One refresh per pane over both openings, whether or not the pane was the one shown.
    for (const auto& pane : panes)
        EXPECT_EQ(pane->refreshes, 1);
}

TEST_F(PreferencesWindow, TheWindowFitsEachPaneAndKeepsItsTopEdge) {
    makeController();
    controller->showPreferencesWindow();
    ASSERT_TRUE(window());
    // The toolbar's height depends on the platform style, so it is measured and added to each
    // expected height: with 40, pane "a" needs 400 x 240.
    const int toolbar = controller->toolbarHeightForWindow();
    EXPECT_GT(toolbar, 0);
    // Moved to a known spot, so that an unchanged edge can be told from a default position.
    window()->move(100, 150);
    const QRect before = window()->geometry();
    EXPECT_EQ(before.size(), QSize(400, 200 + toolbar));
    ASSERT_TRUE(controller->loadPrefsPaneWithIdentifier(QStringLiteral("b"), true));
    const QRect taller = window()->geometry();
    // Going from 200 to 350 adds 150 below; the top and left edges stay.
    EXPECT_EQ(taller.top(), before.top());
    EXPECT_EQ(taller.left(), before.left());
    EXPECT_EQ(taller.size(), QSize(500, 350 + toolbar));
    // The user cannot resize it while the pane shows.
    EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
    // The shrinking case, 350 to 120: the bottom edge moves up and the top one holds.
    ASSERT_TRUE(controller->loadPrefsPaneWithIdentifier(QStringLiteral("c"), true));
    EXPECT_EQ(window()->geometry().top(), before.top());
    EXPECT_EQ(window()->geometry().height(), 120 + toolbar);
    // Neither zoom nor minimise buttons.
    EXPECT_FALSE(window()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window()->windowFlags() & Qt::WindowMinimizeButtonHint);

    // A pane may ask for another content size; the top edge stays there too.
    controller->adjustPrefWindowForPrefPanelSize(QSize(320, 260));
    EXPECT_EQ(window()->geometry(), QRect(before.left(), before.top(), 320, 260 + toolbar));
    EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
}

TEST_F(PreferencesWindow, PanesThatCannotBeShownAreRefusedAndOnlyAMissingWindowBeeps) {
    makeController();
    // Pane "a" could load here; it is refused because no window exists yet, and that is the
    // refusal that beeps.
    EXPECT_FALSE(controller->loadPrefsPaneWithIdentifier(QStringLiteral("a"), true));
    EXPECT_EQ(beeps, 1);

    // A remembered pane that is gone, and one that cannot load: the first that loads, in order.
    defaults->setObject(QStringLiteral("gone"), PreferencesWindowController::lastPaneKey());
    // With "gone" unknown and "a" refusing, the search reaches "b", the second in order.
    panes[0]->loadable = false;
    controller->showPreferencesWindow();
    EXPECT_EQ(controller->selectedPrefPaneIdentifier(), QStringLiteral("b"));
    log.clear();
    const QRect frame = window()->geometry();
    // With a window open, a failed load must leave no trace: the beep count stays at 1, and the
    // frame, selection, stored pane and log are unchanged.
    EXPECT_FALSE(controller->loadPrefsPaneWithIdentifier(QStringLiteral("unknown"), true));
    EXPECT_FALSE(controller->loadPrefsPaneWithIdentifier(QStringLiteral("a"), true));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(window()->geometry(), frame);
    EXPECT_EQ(controller->selectedPrefPaneIdentifier(), QStringLiteral("b"));
    EXPECT_EQ(lastPane(), QStringLiteral("b"));
    EXPECT_TRUE(log.isEmpty());

    // The item of the pane shown loads nothing and announces nothing.
    controller->prefsToolbarItemClicked(QStringLiteral("b"));
    EXPECT_TRUE(log.isEmpty());
    controller->prefsToolbarItemClicked(QStringLiteral("c"));
    // The view joins the shown window between the two calls.
    EXPECT_EQ(log, (QStringList{"will c hidden", "switch", "did c shown"}));
}

TEST_F(PreferencesWindow, WhenNoPaneLoadsTheUserIsToldAndNoWindowStays) {
    // Two panes, both refusing, so the search for one that loads runs out.
    makeController(2);
    panes[0]->loadable = false;
    panes[1]->loadable = false;
    controller->showPreferencesWindow();
    EXPECT_FALSE(window());
    const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
    // Fatal on a wrong count, because the lines below index the first alert.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Preferences"));
    EXPECT_EQ(alerts[0].informativeText,
              QStringLiteral("Preferences are not available for Vistrel 2019."));
    EXPECT_EQ(alerts[0].buttons, QStringList{"OK"});
}

TEST_F(PreferencesWindow, ASinglePaneHasNoToolbarAndKeepsTheWindowsTitle) {
    makeController(1);
    controller->showPreferencesWindow();
    ASSERT_TRUE(window());
    EXPECT_EQ(controller->toolbarHeightForWindow(), 0);
    // Either no toolbar or a hidden one passes. The empty check comes first, since first() must
    // not be called on an empty list.
    EXPECT_TRUE(window()->findChildren<QToolBar*>().isEmpty() ||
                window()->findChildren<QToolBar*>().first()->isHidden());
    // With several panes the title is the pane's name; a single pane leaves the general one.
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(window()->geometry().size(), QSize(400, 200));
}

TEST_F(PreferencesWindow, ARefreshThatResizesTheWindowIsUndone) {
    makeController();
    controller->showPreferencesWindow();
    const QRect frame = window()->geometry();
    // Set on "c" while "a" is shown, since a refresh reaches panes out of view too. The limits are
    // lifted first: with minimum and maximum equal, the new geometry would be held to the old
    // size.
    panes[2]->onRefresh = [this] {
        window()->setMinimumSize(0, 0);
        window()->setMaximumSize(2000, 2000);
        window()->setGeometry(0, 0, 900, 700);
    };
    // Showing a window that is already open refreshes the panes again, which runs the hook.
    controller->showPreferencesWindow();
    EXPECT_EQ(window()->geometry(), frame);
    EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
}

TEST_F(PreferencesWindow, PanesOrderKeepsOnlyStoredPanes) {
    makeController();
    // "nothing" matches no pane and the second "a" is a repeat, so five names become three: c, a,
    // b.
    controller->setPanesOrder({"c", "nothing", "a", "b", "a"});
    EXPECT_EQ(controller->panesOrder(), (QStringList{"c", "a", "b"}));
    // A null pane is ignored, so the count stays at three.
    controller->activatePaneWithPaneController(nullptr);
    EXPECT_EQ(controller->loadedPanes().size(), 3);
    // Without a remembered pane the first of the order opens.
    controller->showPreferencesWindow();
    EXPECT_EQ(controller->selectedPrefPaneIdentifier(), QStringLiteral("c"));
    // The items follow the order set above, not the one the panes were given in, and the checked
    // item marks the pane shown.
    const QList<QAction*> items = window()->findChild<QToolBar*>()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Title c"));
    EXPECT_TRUE(items[0]->isChecked());
    // QAction falls back to its text when no tooltip is set, so both results mean that the pane
    // supplied none.
    EXPECT_TRUE(items[1]->toolTip().isEmpty() || items[1]->toolTip() == items[1]->text());
}
