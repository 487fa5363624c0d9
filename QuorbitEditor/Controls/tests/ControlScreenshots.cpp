/*
 * Draws the editor's controls in the light and dark themes and writes each picture as a PNG into
 * VISTREL_SCREENSHOT_DIR. The tests build a small window with panel(), put controls into a chosen
 * state and hand it to save(), which holds the only assertions: the window appears, the picture is
 * not empty and the file is written. The theme has to be set before a window is built, because
 * panel() and several tests copy theme colours into palettes. Theme and colour provider are shared
 * by the process and are put back afterwards.
 */
#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButtonController.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Controls/ToolPropertiesItemBackgroundView.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Controls/DisabledTextLabel.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Controls/HyperlinkButton.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Controls/SelectionIndicatorView.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/Controls/ThemedLineView.h"
#include "QuorbitEditor/Controls/VistrelSplitView.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A failed ASSERT leaves only this function, so the calling test carries on with its next picture.
// The directory macro has to be a string literal, as it is joined with "/" at compile time.
void save(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->window()));
    // Gives layout and painting that are still pending a moment to finish before the picture is
    // taken.
    QTest::qWait(50);
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(
        picture.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

// The caller owns the window. Its background is the panel colour of the moment and does not follow
// a later change of theme.
QWidget* panel(const QString& title) {
    auto* window = new QWidget;
    window->setWindowTitle(title);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, KRKThemeManager::sharedInstance().mainPanelColor());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return window;
}

// Runs `take` once per theme with the suffix of its file names: none for the light theme,
// "-dark" for the dark one.
void inEachTheme(const std::function<void(const QString& suffix)>& take) {
    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        take(theme == QLatin1String("Dark") ? QStringLiteral("-dark") : QString());
    }
    // Tests that run later in the same process find the light theme again.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}

// Answers the first item with exactly this title, or null if there is none.
QAction* entry(StackablePopUpButton* popUp, const QString& title) {
    for (QAction* item : popUp->itemArray())
        if (item->text() == title)
            return item;
    return nullptr;
}

} // namespace

TEST(ControlScreenshots, PopUpStack) {
    // Both themes appear in the file names here, as popup-stack-light and popup-stack-dark,
    // whereas inEachTheme gives the light one no suffix.
    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        auto controller = StackablePopUpButtonController::controllerWithPopUpItemTitles(
            {QStringLiteral("None"), QStringLiteral("Clipboard"), QStringLiteral("Folder"),
             QStringLiteral("Cloud drive")});
        controller->setSettingsButtonActionBlock([](QAction*, QObject*) {});
        controller->disableSettingsForItemsWithTitles({QStringLiteral("None")});
        std::unique_ptr<QWidget> window(panel(QStringLiteral("Share")));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(controller->view());
        window->resize(260, 140);
        StackablePopUpButton* first = controller->initialPopUpButton();
        // The order counts: the second pop-up exists only after "add another" was chosen in the
        // first, and at(1) relies on it. The first pop-up's choice is made before that, so the
        // second menu has a taken entry to show.
        first->chooseItem(entry(first, QStringLiteral("Clipboard")));
        first->chooseItem(
            entry(first, StackablePopUpButtonController::localized_AddAnotherOption()));
        StackablePopUpButton* second = controller->visiblePopUpButtons().at(1);
        second->chooseItem(entry(second, QStringLiteral("Folder")));
        first->chooseItem(
            entry(first, StackablePopUpButtonController::localized_AddAnotherOption()));
        // Read after the last pop-up was asked for, so that the height fits the final stack.
        controller->view()->setMinimumHeight(int(controller->containerHeightConstant()));
        save(window.get(), QStringLiteral("popup-stack-") + theme.toLower());
        // The open menu of the second pop-up, with the choice the first has taken greyed out.
        second->showMenu();
        QTest::qWait(100);
        // An open menu is a window of its own and does not appear in a picture of the panel, so it
        // is looked up among the top-level widgets. The list is a copy, which allows closing a
        // menu inside the loop.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(top) && top->isVisible()) {
                save(top, QStringLiteral("popup-stack-menu-") + theme.toLower());
                top->close();
            }
        // The window deletes its children and is destroyed before the controller, so the view is
        // taken out while the controller is still in use.
        layout->removeWidget(controller->view());
        controller->view()->setParent(nullptr);
    }
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}

TEST(ControlScreenshots, ShadowPicker) {
    inEachTheme([](const QString& suffix) {
        // Each picker keeps more than its shadow's extent free around it.
        std::unique_ptr<QWidget> window(panel(QStringLiteral("Shadow")));
        // Four pickers of 72 start at 16, 104, 192 and 280. The last ends at 352, which leaves 8
        // of the 360 pixels on the right.
        window->resize(4 * 88 + 8, 104);
        const struct {
            QPointF click;
            bool enabled;
        } states[] = {{{60, 60}, true}, {{40, 40}, true}, {{15, 40}, true}, {{60, 15}, false}};
        int x = 16;
        for (const auto& state : states) {
            auto* picker = new ShadowPickerView(QRect(x, 16, 72, 72), window.get());
            // The picker is enabled for the click whatever its final state, so the last one can be
            // given a choice before it is disabled.
            picker->setControlEnabled(true);
            picker->clickAtPoint(state.click);
            picker->setControlEnabled(state.enabled);
            x += 88;
        }
        save(window.get(), QStringLiteral("shadow-picker") + suffix);
    });
}

TEST(ControlScreenshots, ColorWell) {
    // Fixed colours keep the presets in the pictures the same from run to run.
    ThemedColorWell::setThemeColorsProvider([] {
        return std::optional<QList<QColor>>(
            QList<QColor>{QColor(220, 50, 47), QColor(203, 75, 22), QColor(181, 137, 0),
                          QColor(133, 153, 0), QColor(42, 161, 152), QColor(38, 139, 210)});
    });
    inEachTheme([](const QString& suffix) {
        std::unique_ptr<QWidget> window(panel(QStringLiteral("Colour")));
        window->resize(120, 48);
        auto* well = new ThemedColorWell(window.get());
        well->setAllowsTransparentOption(true);
        well->setGeometry(12, 12, 44, 24);
        well->setColor(QColor(38, 139, 210));
        auto* outline = new ThemedColorWell(window.get());
        outline->setDrawingStyle(5);
        outline->setGeometry(64, 12, 44, 24);
        outline->setColor(QColor(220, 50, 47));
        save(window.get(), QStringLiteral("color-well") + suffix);
        // The pop-up is opened after the panel's picture was saved, so it cannot disturb that one.
        // It is a window of its own and gets its own file.
        well->showPopup();
        QTest::qWait(100);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowFlags().testFlag(Qt::Popup) && top->isVisible()) {
                save(top, QStringLiteral("color-well-presets") + suffix);
                top->close();
            }
    });
    ThemedColorWell::setThemeColorsProvider(nullptr);
}

TEST(ControlScreenshots, SplitView) {
    inEachTheme([](const QString& suffix) {
        std::unique_ptr<QWidget> window(panel(QStringLiteral("Effects")));
        window->resize(280, 360);
        auto* split = new VistrelSplitView(window.get());
        split->setGeometry(0, 0, 280, 360);
        // The panes' own contents belong to their owners; here plain labels in the theme's text.
        auto* top = new QLabel(QStringLiteral("Gallery"));
        top->setAlignment(Qt::AlignCenter);
        auto* bottom = new QLabel(QStringLiteral("Properties"));
        bottom->setAlignment(Qt::AlignCenter);
        for (QLabel* label : {top, bottom}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, KRKThemeManager::sharedInstance().textColor());
            label->setPalette(palette);
        }
        // The first widget added becomes the top pane, which is the one that carries the strip.
        split->addWidget(top);
        split->addWidget(bottom);
        split->setHasGallery(true);
        split->setTopTitle(QStringLiteral("Quick Styles"));
        split->setBottomTitle(QStringLiteral("Properties"));
        split->setUserDefaultsKey(QStringLiteral("screenshotSplit"));
        // Writes 150 under the key set just above, and awakeFromNib reads it back. Without this
        // the picture would depend on whatever an earlier run left in the user defaults.
        split->constrainSplitPosition(150);
        split->awakeFromNib();
        // A resize to the present size would do nothing, so the height goes to 359 and back. The
        // layout then follows the stored position: 150 for the top pane, 33 for the divider and
        // 177 for the bottom pane.
        split->resize(280, 359);
        split->resize(280, 360);
        save(window.get(), QStringLiteral("split-view") + suffix);
    });
}

TEST(ControlScreenshots, ProgressWindow) {
    inEachTheme([](const QString& suffix) {
        auto progress = ProgressWindow::progressWindowWithMessage(
            QStringLiteral("Generating Objects..."), true);
        progress->updateProgressValue(62);
        progress->setProgressMessage(QStringLiteral("Tracing 62 of 100 shapes"));
        // The text is set on the main queue, so it has to arrive before adjustSize() measures the
        // window.
        TestSupport::waitUntil([&] { return !progress->progressField()->text().isEmpty(); });
        progress->window()->adjustSize();
        save(progress->window(), QStringLiteral("progress-window") + suffix);
    });
}

// The small themed controls together: tool property items holding a colour well (enabled
// and disabled), a lone pop-up with its gear, the help button, a themed line, a selection
// indicator, labels enabled and disabled and a link.
TEST(ControlScreenshots, SmallControls) {
    inEachTheme([](const QString& suffix) {
        std::unique_ptr<QWidget> window(panel(QStringLiteral("Controls")));
        window->resize(300, 196);
        for (const bool enabled : {true, false}) {
            auto* item = new ToolPropertiesItemBackgroundView(window.get());
            item->setGeometry(enabled ? 16 : 84, 16, 56, 44);
            // The well is 44 wide and starts at 6, which leaves 6 on both sides of the 56 pixel
            // item.
            auto* well = new ThemedColorWell(item);
            well->setGeometry(6, 6, 44, 24);
            well->setColor(QColor(220, 50, 47));
            well->setEnabled(enabled);
        }
        auto* popUp = StackablePopUpButton::buttonWithFrame(QRect(152, 16, 132, 26), window.get());
        popUp->addItemsWithTitles({QStringLiteral("Folder"), QStringLiteral("Clipboard")}, nullptr,
                                  {});
        popUp->enableSettingsButtonWithSize(26, [](QAction*, QObject*) {});
        popUp->setUseSettingsButton(true);
        popUp->updateSettingsButtonFrame();
        auto* help = HelpButton::fromLayout(window.get());
        help->move(152, 52);
        auto* line = new ThemedLineView(window.get());
        // The line runs from 16 to 284, as far as the pop-up's right edge, and leaves 16 free on
        // both sides of the window.
        line->setGeometry(16, 80, 268, 1);
        auto* indicator = new SelectionIndicatorView(window.get());
        indicator->setGeometry(16, 92, 4, 28);
        const QColor text = KRKThemeManager::sharedInstance().textColor();
        for (const bool enabled : {true, false}) {
            auto* label = new DisabledTextLabel(window.get());
            label->setText(enabled ? QStringLiteral("Enabled label")
                                   : QStringLiteral("Disabled label"));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, text);
            label->setPalette(palette);
            // The labels span 96 to 116 and the indicator 92 to 120, so both are centred on 106.
            label->setGeometry(enabled ? 28 : 152, 96, 120, 20);
            label->setLabelEnabled(enabled);
        }
        auto* link = new HyperlinkButton(window.get());
        link->setText(QStringLiteral("Learn more"));
        link->fontColor = KRKThemeManager::sharedInstance().vistrelBlueColor();
        link->setupButton();
        link->setGeometry(16, 136, 120, 24);
        save(window.get(), QStringLiteral("small-controls") + suffix);
    });
}
